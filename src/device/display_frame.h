// SPDX-License-Identifier: GPL-3.0-or-later
// The 18-byte frames the serial display understands. Everything here is a pure function
// of its arguments, so the exact bytes can be checked without a device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "catalog/display_metrics.h"
#include "catalog/temperature_unit.h"

namespace quarnel {

inline constexpr std::size_t kFrameSize = 18;
using DisplayFrame = std::array<std::uint8_t, kFrameSize>;

inline constexpr std::uint8_t kFrameLead = 0xC5;
inline constexpr std::uint8_t kFrameTrailer = 0x01;
inline constexpr std::uint8_t kProbeAnswerLead = 0x5C;  // '\\'

// Low four bits of the command byte.
enum class FrameKind : std::uint8_t {
  kAllOff = 0,
  kProbe = 1,
  kValue = 2,
  kAnimation = 3,
};

// The temperature unit (catalog/temperature_unit.h) and the turn have types of their own so that
// the builders' arguments cannot be swapped unnoticed; a unit the display does not know
// (IsDisplayUnit) sends no temperature.
// The orientation code 0-3 that goes into the command byte's high nibble. Every byte of the
// settings is a value (Turn{byte}); one above 3 is carried as is and encodes as 0x00.
enum class Turn : std::uint8_t {};

// Sum of bytes 0-16 modulo 256 (byte 17 of a frame).
constexpr std::uint8_t FrameChecksum(std::span<const std::uint8_t> frame) {
  unsigned sum = 0;
  for (std::size_t i = 0; i + 1 < kFrameSize && i < frame.size(); ++i) sum += frame[i];
  return static_cast<std::uint8_t>(sum & 0xFFu);
}

// A frame of one of the value-less kinds (all-off, probe, animation).
constexpr DisplayFrame BuildPlainFrame(FrameKind kind) {
  DisplayFrame frame{};
  frame[0] = kFrameLead;
  frame[1] = static_cast<std::uint8_t>(kind);
  frame[9] = kind == FrameKind::kAllOff ? 1 : 2;
  frame[16] = kFrameTrailer;
  frame[17] = FrameChecksum(frame);
  return frame;
}
// A value frame: the value's low 16 bits, high byte first, in the field of `code`.
// `turn` 0-3 goes into the command byte's high nibble; any other `turn` leaves it 0x00.
DisplayFrame BuildValueFrame(Turn turn, MetricCode code, std::int32_t value);

// trunc(C x 1.8 + 32) of an integer Celsius value; wraps like every other 32-bit value
// instead of overflowing for absurd inputs.
std::int32_t CelsiusToFahrenheit(std::int32_t celsius);

// The temperature frame in `unit`, or nothing when the unit is neither 0 nor 1.
std::optional<DisplayFrame> BuildTemperatureFrame(MetricGroup group, std::int32_t celsius,
                                                  TemperatureUnit unit, Turn turn);

// The frame of a rotation slot, or nothing (a temperature slot with an unknown unit, a
// slot outside the rotation).
std::optional<DisplayFrame> BuildSlotFrame(int slot, const MetricValues& values, Turn turn,
                                           TemperatureUnit unit);

inline constexpr DisplayFrame kAllOffFrame = BuildPlainFrame(FrameKind::kAllOff);
inline constexpr DisplayFrame kProbeFrame = BuildPlainFrame(FrameKind::kProbe);
inline constexpr DisplayFrame kAnimationFrame = BuildPlainFrame(FrameKind::kAnimation);

// What a received frame means, for the display simulator and for tests.
enum class FrameFault {
  kNone,
  kBadLength,
  kBadLead,
  kBadTrailer,
  kBadChecksum,
};

struct DecodedFrame {
  FrameFault fault = FrameFault::kNone;
  std::uint8_t kindCode = 0;  // low nibble of the command byte, may be outside FrameKind
  std::uint8_t turn = 0;      // high nibble of the command byte
  std::uint8_t metric = 0;
  std::uint8_t mode = 0;
  std::uint16_t field = 0;  // the field that belongs to `metric` (value frames)
};

DecodedFrame DecodeFrame(std::span<const std::uint8_t> bytes);
// One line in plain words: "CPU clock 3600 MHz, turn 0", "animation", "bad checksum".
std::string DescribeFrame(const DecodedFrame& frame);

// "C5 01 00 ..." : upper-case hex bytes separated by single spaces.
std::string FrameToHex(std::span<const std::uint8_t> bytes);

}  // namespace quarnel
