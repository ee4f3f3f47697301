// SPDX-License-Identifier: GPL-3.0-or-later
// Per-value arrays for tests, built by naming each value's snapshot field, so a row added to
// the metric table or a change of its order never shifts a test's values: the values a cycle
// hands over, and the display record's switches.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "catalog/display_metrics.h"
#include "settings/app_settings.h"

namespace quarnel::testing {

struct NamedValue {
  SnapshotValue field;
  std::int32_t value;
};

// The values named, 0 for every other row.
inline MetricValues ValuesOf(std::initializer_list<NamedValue> named) {
  MetricValues values{};
  for (const NamedValue& one : named) values.at(MetricIndex(one.field)) = one.value;
  return values;
}

// The record's switch of the rotation value a snapshot member feeds.
inline std::uint8_t& SwitchOf(TftConfig& config, SnapshotValue field) {
  return config.shown.at(RotationIndex(field));
}

// The values of the HID report's worked example (docs/hid-report.md): CPU 45 °C, 12 %,
// 3600 MHz, 1200 RPM, 65 W; GPU 50 °C, 30 %, 1800 MHz, 1500 RPM, 250 W.
inline MetricValues ExampleValues() {
  return ValuesOf({{&SensorSnapshot::cpuTemperature, 45},
                   {&SensorSnapshot::cpuLoad, 12},
                   {&SensorSnapshot::cpuClock, 3600},
                   {&SensorSnapshot::cpuFan, 1200},
                   {&SensorSnapshot::cpuPower, 65},
                   {&SensorSnapshot::gpuTemperature, 50},
                   {&SensorSnapshot::gpuLoad, 30},
                   {&SensorSnapshot::gpuClock, 1800},
                   {&SensorSnapshot::gpuFan, 1500},
                   {&SensorSnapshot::gpuPower, 250}});
}

struct NamedSwitch {
  SnapshotValue field;
  std::uint8_t value;
};

// The record's switches with those named set, every other one 0.
inline RotationSwitches SwitchesOf(std::initializer_list<NamedSwitch> named) {
  RotationSwitches switches{};
  for (const NamedSwitch& one : named) switches.at(RotationIndex(one.field)) = one.value;
  return switches;
}

// A record with the switches of `fields` set to `value` and every other byte 0.
inline TftConfig SwitchesOn(std::initializer_list<SnapshotValue> fields, std::uint8_t value = 1) {
  TftConfig config;
  for (const SnapshotValue field : fields) SwitchOf(config, field) = value;
  return config;
}

}  // namespace quarnel::testing
