// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid_report.h"

#include "device/display_metrics.h"

namespace quarnel {
namespace {

std::uint8_t LowByte(std::int32_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

std::uint8_t HighByte(std::int32_t value) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> 8) & 0xFFu);
}

}  // namespace

HidReport BuildHidReport(const HidReportValues& values) {
  HidReport report{};
  report[1] = 0x40;
  for (const DisplayMetric& metric : kDisplayMetrics) {
    const std::int32_t value = values.*metric.hidValue;
    if (metric.hidWidth == 2) {
      report[metric.hidOffset] = HighByte(value);
      report[metric.hidOffset + 1] = LowByte(value);
    } else {
      report[metric.hidOffset] = LowByte(value);
    }
  }
  return report;
}

}  // namespace quarnel
