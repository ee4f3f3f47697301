// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid_report.h"

namespace quarnel {
namespace {

// Negative values wrap through the unsigned cast: -1 gives 0xFF.
std::uint8_t LowByte(std::int32_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// Takes bits 8 to 15: 300 (0x012C) gives 0x01, while LowByte gives 0x2C.
std::uint8_t HighByte(std::int32_t value) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> 8) & 0xFFu);
}

}  // namespace

HidReport BuildHidReport(const MetricValues& values) {
  HidReport report{};
  report[1] = 0x40;
  for (const DisplayMetric& metric : kDisplayMetrics) {
    if (!metric.hid) continue;
    const std::int32_t value = values[MetricIndex(metric)];
    // Two-byte values go high byte first: 300 at offset 2 writes 0x01 then 0x2C; every other width
    // writes only the low byte.
    if (metric.hid->width == 2) {
      report[metric.hid->offset] = HighByte(value);
      report[metric.hid->offset + 1] = LowByte(value);
    } else {
      report[metric.hid->offset] = LowByte(value);
    }
  }
  return report;
}

}  // namespace quarnel
