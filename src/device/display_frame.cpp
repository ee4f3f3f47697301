// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/display_frame.h"

#include <cmath>
#include <cstdio>

namespace quarnel {
namespace {

// Byte offset of the 16-bit field each quantity (low nibble of the metric code) fills.
std::optional<std::size_t> FieldOffset(std::uint8_t metric) {
  // Only the low nibble picks the field, so a GPU code shares its CPU twin's offset: 0x14 masks to
  // 0x04 and lands at byte 10. Nibbles 0x03 and 0x06 to 0x0F have no field.
  switch (metric & 0x0F) {
    case 0x00: return 3;   // clock
    case 0x01: return 5;   // Celsius
    case 0x02: return 7;   // Fahrenheit
    case 0x04: return 10;  // fan
    case 0x05: return 12;  // power
    default: return std::nullopt;
  }
}

// Keeps the low 16 bits in two's complement, high byte first: -5 becomes FF FB, and 70000
// (0x11170) becomes 11 70.
void PutField(DisplayFrame& frame, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  frame[offset] = static_cast<std::uint8_t>((bits >> 8) & 0xFFu);
  frame[offset + 1] = static_cast<std::uint8_t>(bits & 0xFFu);
}

// Sets the GPU bit on a CPU code, so kCpuCelsius 0x01 for the GPU group becomes 0x11.
MetricCode InGroup(MetricCode cpuCode, MetricGroup group) {
  return static_cast<MetricCode>(static_cast<std::uint8_t>(cpuCode) |
                                 (group == MetricGroup::kGpu ? kGpuBit : 0));
}

}  // namespace

DisplayFrame BuildValueFrame(Turn turn, MetricCode code, std::int32_t value) {
  DisplayFrame frame{};
  frame[0] = kFrameLead;
  // Only the four orientations the display knows are encoded; anything else falls back to
  // a zero command byte rather than spilling into the kind nibble.
  const auto orientation = static_cast<std::uint8_t>(turn);
  // The value kind 2 sits in the low nibble, so turn 1 gives 0x12 and turn 3 gives 0x32.
  frame[1] = orientation <= 3 ? static_cast<std::uint8_t>(orientation * 16 + 2) : 0x00;
  const auto metric = static_cast<std::uint8_t>(code);
  frame[2] = metric;
  // A code with no field leaves bytes 3 to 13 zero, and the frame still goes out.
  if (const auto offset = FieldOffset(metric)) PutField(frame, *offset, value);
  // Byte 9 is the mode byte that DecodeFrame reads; plain frames other than all-off also carry 2
  // here.
  frame[9] = 2;
  frame[16] = kFrameTrailer;
  // Must come last, because the checksum sums bytes 0 to 16 as they stand.
  frame[17] = FrameChecksum(frame);
  return frame;
}

// 37 °C gives 98.6, truncated to 98; -1 °C gives 30.2, so 30.
std::int32_t CelsiusToFahrenheit(std::int32_t celsius) {
  // |C x 1.8 + 32| < 2^63 for every 32-bit C, so the 64-bit truncation is exact and the
  // narrowing keeps the low 32 bits, as the device's 16-bit field does anyway.
  const double fahrenheit = static_cast<double>(celsius) * 1.8 + 32.0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(std::trunc(fahrenheit)));
}

std::optional<DisplayFrame> BuildTemperatureFrame(MetricGroup group, std::int32_t celsius,
                                                  TemperatureUnit unit, Turn turn) {
  // The unit is checked first, so a byte other than 0 or 1 sends nothing even for a valid group.
  if (!IsDisplayUnit(unit)) return std::nullopt;
  if (unit == TemperatureUnit::kCelsius) {
    return BuildValueFrame(turn, InGroup(MetricCode::kCpuCelsius, group), celsius);
  }
  return BuildValueFrame(turn, InGroup(MetricCode::kCpuFahrenheit, group),
                         CelsiusToFahrenheit(celsius));
}

std::optional<DisplayFrame> BuildSlotFrame(int slot, const MetricValues& values, Turn turn,
                                           TemperatureUnit unit) {
  // Animation slots are matched before the metric lookup and always send the fixed animation
  // frame.
  for (const int animation : kAnimationSlots) {
    if (slot == animation) return kAnimationFrame;
  }
  const DisplayMetric* metric = MetricInSlot(slot);
  if (metric == nullptr) return std::nullopt;
  const std::int32_t value = values[MetricIndex(*metric)];
  // Temperatures go through the unit choice; every other metric is sent under its own code,
  // unconverted.
  if (metric->temperature) return BuildTemperatureFrame(metric->group, value, unit, turn);
  return BuildValueFrame(turn, *metric->code, value);
}

DecodedFrame DecodeFrame(std::span<const std::uint8_t> bytes) {
  DecodedFrame decoded;
  // The checks run in this order and the first failure is returned, with every decoded field left
  // at zero.
  if (bytes.size() != kFrameSize) {
    decoded.fault = FrameFault::kBadLength;
    return decoded;
  }
  if (bytes[0] != kFrameLead) {
    decoded.fault = FrameFault::kBadLead;
    return decoded;
  }
  if (bytes[16] != kFrameTrailer) {
    decoded.fault = FrameFault::kBadTrailer;
    return decoded;
  }
  if (bytes[17] != FrameChecksum(bytes)) {
    decoded.fault = FrameFault::kBadChecksum;
    return decoded;
  }
  // Command byte 0x12 splits into kind 2 and turn 1.
  decoded.kindCode = bytes[1] & 0x0F;
  decoded.turn = static_cast<std::uint8_t>(bytes[1] >> 4);
  decoded.metric = bytes[2];
  decoded.mode = bytes[9];
  // This runs for every kind, so an all-off frame (metric 0) reads its zero clock field; a metric
  // with no field leaves it 0.
  if (const auto offset = FieldOffset(decoded.metric)) {
    decoded.field = static_cast<std::uint16_t>((bytes[*offset] << 8) | bytes[*offset + 1]);
  }
  return decoded;
}

std::string DescribeFrame(const DecodedFrame& frame) {
  switch (frame.fault) {
    case FrameFault::kNone: break;
    case FrameFault::kBadLength: return "bad length";
    case FrameFault::kBadLead: return "bad lead byte";
    case FrameFault::kBadTrailer: return "bad trailer";
    case FrameFault::kBadChecksum: return "bad checksum";
  }
  // Only kind 2 goes on to describe a value; every other kind ends here.
  switch (frame.kindCode) {
    case 0: return "all off";
    case 1: return "probe";
    case 3: return "animation";
    case 2: break;
    default: return "unknown frame kind " + std::to_string(frame.kindCode);
  }
  // A set bit in 0xE0 or a low nibble with no field is reported as unknown, for example "unknown
  // metric code 0x20, turn 0".
  if ((frame.metric & 0xE0) != 0 || !FieldOffset(frame.metric)) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", frame.metric);
    return std::string("unknown metric code ") + code + ", turn " + std::to_string(frame.turn);
  }
  const char* const device =
      GroupWord((frame.metric & kGpuBit) != 0 ? MetricGroup::kGpu : MetricGroup::kCpu);
  // Temperatures may be negative (two's complement); the other quantities never are.
  const auto signedField = static_cast<std::int16_t>(frame.field);
  std::string what;
  switch (frame.metric & 0x0F) {
    case 0x00: what = "clock " + std::to_string(frame.field) + " MHz"; break;
    case 0x01: what = "temperature " + std::to_string(signedField) + " °C"; break;
    case 0x02: what = "temperature " + std::to_string(signedField) + " °F"; break;
    case 0x04: what = "fan " + std::to_string(frame.field) + " RPM"; break;
    // Only nibble 0x05 reaches this default, because the earlier check already rejected nibbles
    // with no field.
    default: what = "power " + std::to_string(frame.field) + " W"; break;
  }
  return std::string(device) + " " + what + ", turn " + std::to_string(frame.turn);
}

// {0xC5, 0x01} gives "C5 01"; an empty span gives an empty string, and three bytes per input byte
// cover both digits and the space.
std::string FrameToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace quarnel
