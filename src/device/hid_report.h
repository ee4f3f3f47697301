// SPDX-License-Identifier: GPL-3.0-or-later
// The 65-byte HID output report that carries every value at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quarnel {

inline constexpr std::size_t kHidReportSize = 65;

using HidReport = std::array<std::uint8_t, kHidReportSize>;

// The sensor values truncated toward zero, in the order the report carries them.
// Temperatures are always degrees Celsius, whatever unit the user chose.
struct HidReportValues {
  std::int32_t cpuTemperature = 0;
  std::int32_t cpuLoad = 0;
  std::int32_t cpuClock = 0;
  std::int32_t cpuFan = 0;
  std::int32_t cpuPower = 0;
  std::int32_t gpuTemperature = 0;
  std::int32_t gpuLoad = 0;
  std::int32_t gpuClock = 0;
  std::int32_t gpuFan = 0;
  std::int32_t gpuPower = 0;
};

// Byte 0 is the report id (0, unnumbered), byte 1 0x40, then per processor: temperature and
// load as their low 8 bits, clock, fan and power as their low 16 bits high byte first; the
// GPU block starts at byte 10; bytes 18-64 are 0.
HidReport BuildHidReport(const HidReportValues& values);

}  // namespace quarnel
