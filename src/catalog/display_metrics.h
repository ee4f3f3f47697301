// SPDX-License-Identifier: GPL-3.0-or-later
// The one description of the values the display shows: for each, its group, where it sits
// in the serial rotation and the HID report (or that it does not), which Setting.ini key
// switches it, which snapshot field feeds it, whether the monitor page shows it on a bar,
// its name and the preview tile that pictures it. Frames, the rotation, the HID report, the
// settings store, the display page, the monitor page and quarneld's verbose line all read it
// from here, and every per-value array is indexed by it (MetricValues, the record's switches,
// the monitor page's rows). Header-only and free of anything but plain records, so every
// layer can read it.
//
// Adding a value of an existing group: a row here, its snapshot field (sensor_cycle.h), its
// preview tile and bar places when it has them (docs/developer/extending.md walks through it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "catalog/sensor_cycle.h"

// The names below are marked for the interface's translation (lupdate reads this file); the
// engine takes them as they stand. Qt defines the marker the same way.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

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

// The groups of values: the display page shows one group's switches at a time, the monitor
// page has one gauge per group, a frame's code says the group by kGpuBit.
enum class MetricGroup : std::uint8_t { kCpu = 0, kGpu = 1 };
inline constexpr MetricGroup kMetricGroups[] = {MetricGroup::kCpu, MetricGroup::kGpu};
inline constexpr std::size_t kMetricGroupCount = std::size(kMetricGroups);

// The group's word in the verbose line and the simulator's descriptions.
constexpr const char* GroupWord(MetricGroup group) {
  switch (group) {
    case MetricGroup::kCpu: return "CPU";
    case MetricGroup::kGpu: return "GPU";
  }
  return "";
}

// Where the HID report carries a value: its byte offset, and 1 (the low byte) or 2 (the low
// 16 bits, high byte first).
struct HidPlace {
  std::size_t offset;
  int width;
};

// The translation context of the values' names.
inline constexpr const char* kMetricNameContext = "DisplayMetric";

struct DisplayMetric {
  // The snapshot field that feeds it, with its device and sensor class.
  const SensorField* sensor;
  MetricGroup group;
  bool temperature;  // sent in the unit the user chose; shown on a gauge, not a bar
  // The HID report's place; none for a value the report does not carry.
  std::optional<HidPlace> hid;
  // Serial rotation: the slot (-1: never sent there) and the frame's metric code (a
  // temperature's Celsius code; its Fahrenheit code follows from it).
  int slot;
  std::optional<MetricCode> code;
  // The Setting.ini key of the byte that switches its slot; empty outside the rotation.
  std::string_view settingsKey;
  // Monitor page: the bar's largest value; none for a value shown on its group's gauge.
  std::optional<int> barMaximum;
  // What a screen reader and the tooltips call it (translated in kMetricNameContext).
  const char* name;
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

// In the HID report's order: per group temperature, load, clock, fan, power.
// clang-format off
inline constexpr DisplayMetric kDisplayMetrics[] = {
    {.sensor = metric_detail::Field(&SensorSnapshot::cpuTemperature), .group = MetricGroup::kCpu,
     .temperature = true, .hid = HidPlace{2, 1}, .slot = 0, .code = MetricCode::kCpuCelsius,
     .settingsKey = "TFT_CTEMP", .barMaximum = std::nullopt,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "CPU 温度"), .tile = "CTemp",
     .verboseFormat = "%.1f °C"},
    {.sensor = metric_detail::Field(&SensorSnapshot::cpuLoad), .group = MetricGroup::kCpu,
     .temperature = false, .hid = HidPlace{3, 1}, .slot = -1, .code = std::nullopt,
     .settingsKey = {}, .barMaximum = 100,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "CPU 占用率"), .tile = nullptr,
     .verboseFormat = "%.0f %%"},
    {.sensor = metric_detail::Field(&SensorSnapshot::cpuClock), .group = MetricGroup::kCpu,
     .temperature = false, .hid = HidPlace{4, 2}, .slot = 1, .code = MetricCode::kCpuClock,
     .settingsKey = "TFT_CFREQ", .barMaximum = 5000,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "CPU 频率"), .tile = "CFreq",
     .verboseFormat = "%.0f MHz"},
    {.sensor = metric_detail::Field(&SensorSnapshot::cpuFan), .group = MetricGroup::kCpu,
     .temperature = false, .hid = HidPlace{6, 2}, .slot = 2, .code = MetricCode::kCpuFan,
     .settingsKey = "TFT_CTRPM", .barMaximum = 5000,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "CPU 风扇转速"), .tile = "CRpm",
     .verboseFormat = "%.0f RPM"},
    {.sensor = metric_detail::Field(&SensorSnapshot::cpuPower), .group = MetricGroup::kCpu,
     .temperature = false, .hid = HidPlace{8, 2}, .slot = 3, .code = MetricCode::kCpuPower,
     .settingsKey = "TFT_CPOWER", .barMaximum = 1000,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "CPU 功耗"), .tile = "CPower",
     .verboseFormat = "%.1f W"},
    {.sensor = metric_detail::Field(&SensorSnapshot::gpuTemperature), .group = MetricGroup::kGpu,
     .temperature = true, .hid = HidPlace{10, 1}, .slot = 5, .code = MetricCode::kGpuCelsius,
     .settingsKey = "TFT_GTEMP", .barMaximum = std::nullopt,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "GPU 温度"), .tile = "GTemp",
     .verboseFormat = "%.1f °C"},
    {.sensor = metric_detail::Field(&SensorSnapshot::gpuLoad), .group = MetricGroup::kGpu,
     .temperature = false, .hid = HidPlace{11, 1}, .slot = -1, .code = std::nullopt,
     .settingsKey = {}, .barMaximum = 100,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "GPU 占用率"), .tile = nullptr,
     .verboseFormat = "%.0f %%"},
    {.sensor = metric_detail::Field(&SensorSnapshot::gpuClock), .group = MetricGroup::kGpu,
     .temperature = false, .hid = HidPlace{12, 2}, .slot = 6, .code = MetricCode::kGpuClock,
     .settingsKey = "TFT_GFREQ", .barMaximum = 5000,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "GPU 频率"), .tile = "GFreq",
     .verboseFormat = "%.0f MHz"},
    {.sensor = metric_detail::Field(&SensorSnapshot::gpuFan), .group = MetricGroup::kGpu,
     .temperature = false, .hid = HidPlace{14, 2}, .slot = 7, .code = MetricCode::kGpuFan,
     .settingsKey = "TFT_GTRPM", .barMaximum = 5000,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "GPU 风扇转速"), .tile = "GRpm",
     .verboseFormat = "%.0f RPM"},
    {.sensor = metric_detail::Field(&SensorSnapshot::gpuPower), .group = MetricGroup::kGpu,
     .temperature = false, .hid = HidPlace{16, 2}, .slot = 8, .code = MetricCode::kGpuPower,
     .settingsKey = "TFT_GPOWER", .barMaximum = 1000,
     .name = QT_TRANSLATE_NOOP("DisplayMetric", "GPU 功耗"), .tile = "GPower",
     .verboseFormat = "%.1f W"},
// A test builds the tables once more with a row of its own (tests/catalog/extra_row.h).
#ifdef QUARNEL_PROOF_METRIC_ROW
    QUARNEL_PROOF_METRIC_ROW
#endif
};
// clang-format on
inline constexpr std::size_t kDisplayMetricCount = std::size(kDisplayMetrics);

// One value per row of the table, in its order: what a cycle hands to the frames and the
// HID report. Temperatures in degrees Celsius; every value already truncated toward zero.
using MetricValues = std::array<std::int32_t, kDisplayMetricCount>;

// The rotation's slots that send the animation rather than a value.
inline constexpr std::array<int, 2> kAnimationSlots{4, 9};

namespace metric_detail {
constexpr std::size_t CountIf(bool (*keep)(const DisplayMetric&)) {
  std::size_t count = 0;
  for (const DisplayMetric& metric : kDisplayMetrics) count += keep(metric) ? 1 : 0;
  return count;
}
constexpr bool InRotation(const DisplayMetric& metric) { return metric.slot >= 0; }
constexpr bool OnABar(const DisplayMetric& metric) { return metric.barMaximum.has_value(); }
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

// The values with a bar, in the table's order: the monitor page's rows.
inline constexpr std::array<const DisplayMetric*, kMonitorRowCount> kBarMetrics = [] {
  std::array<const DisplayMetric*, kMonitorRowCount> rows{};
  std::size_t next = 0;
  for (const DisplayMetric& metric : kDisplayMetrics) {
    if (metric_detail::OnABar(metric)) rows[next++] = &metric;
  }
  return rows;
}();

inline constexpr int kRotationSlotCount =
    static_cast<int>(kRotationMetricCount + kAnimationSlots.size());

// A row's place in kDisplayMetrics: its index in MetricValues. `metric` is a row of the table.
constexpr std::size_t MetricIndex(const DisplayMetric& metric) {
  return static_cast<std::size_t>(&metric - kDisplayMetrics);
}

// The row a snapshot member feeds; kDisplayMetricCount for none.
constexpr std::size_t MetricIndex(SnapshotValue value) {
  for (std::size_t index = 0; index < kDisplayMetricCount; ++index) {
    if (kDisplayMetrics[index].sensor->value == value) return index;
  }
  return kDisplayMetricCount;
}

namespace metric_detail {
template <std::size_t N>
constexpr std::array<std::size_t, kDisplayMetricCount> PlacesIn(
    const std::array<const DisplayMetric*, N>& list) {
  std::array<std::size_t, kDisplayMetricCount> places{};
  for (std::size_t index = 0; index < kDisplayMetricCount; ++index) {
    places[index] = N;
    for (std::size_t place = 0; place < N; ++place) {
      if (list[place] == &kDisplayMetrics[index]) places[index] = place;
    }
  }
  return places;
}
inline constexpr auto kRotationPlaces = PlacesIn(kRotationMetrics);
inline constexpr auto kBarPlaces = PlacesIn(kBarMetrics);
}  // namespace metric_detail

// A rotation value's place in kRotationMetrics: its switch, record byte and key;
// kRotationMetricCount for a value outside the rotation.
constexpr std::size_t RotationIndex(const DisplayMetric& metric) {
  return metric_detail::kRotationPlaces[MetricIndex(metric)];
}
constexpr std::size_t RotationIndex(SnapshotValue value) {
  const std::size_t index = MetricIndex(value);
  return index < kDisplayMetricCount ? metric_detail::kRotationPlaces[index] : kRotationMetricCount;
}

// A value's monitor page row; kMonitorRowCount for one without a bar.
constexpr std::size_t BarRow(const DisplayMetric& metric) {
  return metric_detail::kBarPlaces[MetricIndex(metric)];
}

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

// How many of a group's values take part in the rotation: its switches on the display page.
constexpr std::size_t RotationCountOf(MetricGroup group) {
  std::size_t count = 0;
  for (const DisplayMetric* metric : kRotationMetrics) count += metric->group == group ? 1 : 0;
  return count;
}

// Checks every row can be read back: slots without gaps or clashes, codes with their slots.
namespace metric_detail {
// Whether a row gave the text. The rows are not compared with null: where the sanitizers keep
// null checks, an object's address compared with null is no constant expression. Read through
// a null pointer, the check is no constant either, so a missing text still stops the build.
constexpr bool Given(const char* text) { return text[0] != '\0'; }

constexpr bool SlotsWellFormed() {
  for (int slot = 0; slot < kRotationSlotCount; ++slot) {
    int holders = 0;
    for (const DisplayMetric& metric : kDisplayMetrics) holders += metric.slot == slot ? 1 : 0;
    for (const int animation : kAnimationSlots) holders += animation == slot ? 1 : 0;
    if (holders != 1) return false;
  }
  for (const DisplayMetric& metric : kDisplayMetrics) {
    if (metric.sensor->value == nullptr || !Given(metric.name) || !Given(metric.verboseFormat))
      return false;
    if (InRotation(metric) != metric.code.has_value()) return false;
    if (InRotation(metric) != !metric.settingsKey.empty()) return false;
    if (InRotation(metric) && !Given(metric.tile)) return false;
    if (metric.code && ((static_cast<std::uint8_t>(*metric.code) & kGpuBit) != 0) !=
                           (metric.group == MetricGroup::kGpu))
      return false;
  }
  return true;
}
}  // namespace metric_detail
static_assert(metric_detail::SlotsWellFormed(),
              "each slot has one value or the animation; a rotation value has a code, a key "
              "and a tile; a code says its group");

}  // namespace quarnel
