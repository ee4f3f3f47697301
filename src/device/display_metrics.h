// SPDX-License-Identifier: GPL-3.0-or-later
// The one description of the values the display shows: for each, where it sits in the
// serial rotation and the HID report, which record byte and Setting.ini key switch it, which
// snapshot field feeds it, which monitor row shows it and which preview tile pictures it.
// Frames, the rotation, the HID report, the settings store, the display page, the monitor
// rows and quarneld's verbose line all read it from here; every array of metrics is sized
// from it. Header-only and free of anything but plain records, so every layer can read it.
//
// Adding a rotation value: a row here, its field in SlotValues and HidReportValues (when the
// report carries it), its byte in TftConfig, its key in app_settings.h, a monitor row and a
// preview tile in the skin (docs/developer/extending.md walks through it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "device/hid_report.h"
#include "hardware/sensor_cycle.h"
#include "settings/app_settings.h"

namespace quarnel {

// Low four bits name the quantity; kGpuBit marks the GPU's.
enum class MetricCode : std::uint8_t {
  kCpuClock = 0x00,
  kCpuCelsius = 0x01,
  kCpuFahrenheit = 0x02,
  kCpuFan = 0x04,
  kCpuPower = 0x05,
  kGpuClock = 0x10,
  kGpuCelsius = 0x11,
  kGpuFahrenheit = 0x12,
  kGpuFan = 0x14,
  kGpuPower = 0x15,
};
inline constexpr std::uint8_t kGpuBit = 0x10;

// The values a rotation step may send (the table's SlotValues column names each one's
// field). Temperatures in degrees Celsius; every value already truncated toward zero.
struct SlotValues {
  std::int32_t cpuClock = 0;
  std::int32_t cpuTemperature = 0;
  std::int32_t cpuFan = 0;
  std::int32_t cpuPower = 0;
  std::int32_t gpuClock = 0;
  std::int32_t gpuTemperature = 0;
  std::int32_t gpuFan = 0;
  std::int32_t gpuPower = 0;
};

// The members a metric is sent from and switched by. (Named, so that every clang-format
// version lays out the member pointers alike.)
using HidReportField = std::int32_t HidReportValues::*;
using SlotValueField = std::int32_t SlotValues::*;
using TftFlagField = std::uint8_t TftConfig::*;

struct DisplayMetric {
  // The snapshot field that feeds it, with its device and sensor class.
  const SensorField* sensor;
  bool gpu;
  bool temperature;  // sent in the unit the user chose; shown on a gauge, not a bar
  // HID report: byte offset, and 1 (the low byte) or 2 (the low 16 bits, high byte first).
  std::size_t hidOffset;
  int hidWidth;
  HidReportField hidValue;
  // Serial rotation: the slot (-1: never sent there), the frame's metric code (a
  // temperature's Celsius code; its Fahrenheit code follows from it), the value handed over.
  int slot;
  std::optional<MetricCode> code;
  SlotValueField slotValue;
  // The record byte that switches its slot, and the key that stores it.
  TftFlagField flag;
  std::string_view settingsKey;
  // Monitor page: bar and label row (-1: the gauge) and the bar's largest value.
  int monitorRow;
  int barMaximum;
  // Display page: the preview tile's base name; temperatures take the unit's letter after it.
  const char* tile;
  // quarneld --verbose: how the value is printed ("%.1f °C").
  const char* verboseFormat;
};

namespace metric_detail {
constexpr const SensorField* Field(SnapshotValue value) {
  for (const SensorField& field : kSensorFields) {
    if (field.value == value) return &field;
  }
  return nullptr;
}
}  // namespace metric_detail

// In the HID report's order: per processor temperature, load, clock, fan, power. Each row:
//   sensor field, gpu, temperature, HID offset, HID width, HID value,
//   slot, frame code, slot value, record byte, settings key,
//   monitor row, bar maximum, preview tile, verbose format.
// clang-format off
inline constexpr DisplayMetric kDisplayMetrics[] = {
    {metric_detail::Field(&SensorSnapshot::cpuTemperature), false, true, 2, 1, &HidReportValues::cpuTemperature,
     0, MetricCode::kCpuCelsius, &SlotValues::cpuTemperature, &TftConfig::ctemp, kKeyTftCtemp,
     -1, 0, "CTemp", "%.1f °C"},
    {metric_detail::Field(&SensorSnapshot::cpuLoad), false, false, 3, 1, &HidReportValues::cpuLoad,
     -1, std::nullopt, nullptr, nullptr, {},
     0, 100, nullptr, "%.0f %%"},
    {metric_detail::Field(&SensorSnapshot::cpuClock), false, false, 4, 2, &HidReportValues::cpuClock,
     1, MetricCode::kCpuClock, &SlotValues::cpuClock, &TftConfig::cfreq, kKeyTftCfreq,
     1, 5000, "CFreq", "%.0f MHz"},
    {metric_detail::Field(&SensorSnapshot::cpuFan), false, false, 6, 2, &HidReportValues::cpuFan,
     2, MetricCode::kCpuFan, &SlotValues::cpuFan, &TftConfig::ctrpm, kKeyTftCtrpm,
     2, 5000, "CRpm", "%.0f RPM"},
    {metric_detail::Field(&SensorSnapshot::cpuPower), false, false, 8, 2, &HidReportValues::cpuPower,
     3, MetricCode::kCpuPower, &SlotValues::cpuPower, &TftConfig::cpower, kKeyTftCpower,
     3, 1000, "CPower", "%.1f W"},
    {metric_detail::Field(&SensorSnapshot::gpuTemperature), true, true, 10, 1, &HidReportValues::gpuTemperature,
     5, MetricCode::kGpuCelsius, &SlotValues::gpuTemperature, &TftConfig::gtemp, kKeyTftGtemp,
     -1, 0, "GTemp", "%.1f °C"},
    {metric_detail::Field(&SensorSnapshot::gpuLoad), true, false, 11, 1, &HidReportValues::gpuLoad,
     -1, std::nullopt, nullptr, nullptr, {},
     4, 100, nullptr, "%.0f %%"},
    {metric_detail::Field(&SensorSnapshot::gpuClock), true, false, 12, 2, &HidReportValues::gpuClock,
     6, MetricCode::kGpuClock, &SlotValues::gpuClock, &TftConfig::gfreq, kKeyTftGfreq,
     5, 5000, "GFreq", "%.0f MHz"},
    {metric_detail::Field(&SensorSnapshot::gpuFan), true, false, 14, 2, &HidReportValues::gpuFan,
     7, MetricCode::kGpuFan, &SlotValues::gpuFan, &TftConfig::gtrpm, kKeyTftGtrpm,
     6, 5000, "GRpm", "%.0f RPM"},
    {metric_detail::Field(&SensorSnapshot::gpuPower), true, false, 16, 2, &HidReportValues::gpuPower,
     8, MetricCode::kGpuPower, &SlotValues::gpuPower, &TftConfig::gpower, kKeyTftGpower,
     7, 1000, "GPower", "%.1f W"},
};
// clang-format on
inline constexpr std::size_t kDisplayMetricCount = std::size(kDisplayMetrics);

// The rotation's slots that send the animation rather than a value.
inline constexpr std::array<int, 2> kAnimationSlots{4, 9};

namespace metric_detail {
constexpr std::size_t CountIf(bool (*keep)(const DisplayMetric&)) {
  std::size_t count = 0;
  for (const DisplayMetric& metric : kDisplayMetrics) count += keep(metric) ? 1 : 0;
  return count;
}
constexpr bool InRotation(const DisplayMetric& metric) { return metric.slot >= 0; }
constexpr bool OnABar(const DisplayMetric& metric) { return metric.monitorRow >= 0; }
}  // namespace metric_detail

// The values that take part in the rotation: each has a switch on the display page.
inline constexpr std::size_t kRotationMetricCount =
    metric_detail::CountIf(metric_detail::InRotation);
// The monitor page's bars (and labels).
inline constexpr std::size_t kMonitorRowCount = metric_detail::CountIf(metric_detail::OnABar);

// The rotation's values in slot order: the order of the display page's switches, of the
// record's first bytes and of their keys in a new Setting.ini.
inline constexpr std::array<const DisplayMetric*, kRotationMetricCount> kRotationMetrics = [] {
  std::array<const DisplayMetric*, kRotationMetricCount> ordered{};
  std::size_t next = 0;
  for (int slot = 0; next < ordered.size(); ++slot) {
    for (const DisplayMetric& metric : kDisplayMetrics) {
      if (metric.slot == slot) ordered[next++] = &metric;
    }
  }
  return ordered;
}();

inline constexpr int kRotationSlotCount =
    static_cast<int>(kRotationMetricCount + kAnimationSlots.size());

// The metric a snapshot field feeds; null for none.
constexpr const DisplayMetric* MetricOfSensor(const SensorField& field) {
  for (const DisplayMetric& metric : kDisplayMetrics) {
    if (metric.sensor == &field) return &metric;
  }
  return nullptr;
}

// The metric sent in rotation slot `slot`; null for an animation slot or none.
constexpr const DisplayMetric* MetricInSlot(int slot) {
  for (const DisplayMetric& metric : kDisplayMetrics) {
    if (metric.slot >= 0 && metric.slot == slot) return &metric;
  }
  return nullptr;
}

}  // namespace quarnel
