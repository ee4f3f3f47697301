// SPDX-License-Identifier: GPL-3.0-or-later
// The 65-byte HID output report that carries every value at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "catalog/display_metrics.h"

namespace quarnel {

inline constexpr std::size_t kHidReportSize = 65;

using HidReport = std::array<std::uint8_t, kHidReportSize>;

// Byte 0 is the report id (0, unnumbered), byte 1 0x40, then each value the report carries
// at its place in the metric table (HidPlace); every other byte is 0. Temperatures are
// always degrees Celsius, whatever unit the user chose.
HidReport BuildHidReport(const MetricValues& values);

}  // namespace quarnel
