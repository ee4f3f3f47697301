// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/display_frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>

#include "device/display_frame_reader.h"

namespace quarnel {
namespace {

// Absent frames come back as the text "nothing", so each table case below can state "no frame is
// sent" in the same string column as real bytes.
std::string Hex(const std::optional<DisplayFrame>& frame) {
  return frame ? FrameToHex(*frame) : "nothing";
}

// Only these eight values are set; every other entry stays zero because of the
// value-initialisation. The numbers are chosen to show up in the hex: 3600 is 0E 10, 45 is 2D,
// 1500 is 05 DC, 250 is FA and 65 is 41.
MetricValues Values() {
  MetricValues values{};
  values[MetricIndex(&SensorSnapshot::cpuClock)] = 3600;
  values[MetricIndex(&SensorSnapshot::cpuTemperature)] = 45;
  values[MetricIndex(&SensorSnapshot::cpuFan)] = 1200;
  values[MetricIndex(&SensorSnapshot::cpuPower)] = 65;
  values[MetricIndex(&SensorSnapshot::gpuClock)] = 1800;
  values[MetricIndex(&SensorSnapshot::gpuTemperature)] = 45;
  values[MetricIndex(&SensorSnapshot::gpuFan)] = 1500;
  values[MetricIndex(&SensorSnapshot::gpuPower)] = 250;
  return values;
}

// Each case's build is a lambda, so its frame is built when that case runs. The name also becomes
// the test name.
struct FrameCase {
  const char* name;
  std::function<std::optional<DisplayFrame>()> build;
  const char* expected;  // "nothing" when no frame is sent
};

// The three constant kinds and the protocol's worked examples, byte for byte.
const FrameCase kFrameCases[] = {
    {"all off", [] { return kAllOffFrame; },
     "C5 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 01 C7"},
    {"probe", [] { return kProbeFrame; }, "C5 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 01 C9"},
    {"animation", [] { return kAnimationFrame; },
     "C5 03 00 00 00 00 00 00 00 02 00 00 00 00 00 00 01 CB"},
    {"slot 4 is the animation",
     [] { return BuildSlotFrame(4, Values(), Turn{2}, TemperatureUnit::kCelsius); },
     "C5 03 00 00 00 00 00 00 00 02 00 00 00 00 00 00 01 CB"},
    {"slot 9 is the animation",
     [] { return BuildSlotFrame(9, Values(), Turn{0}, TemperatureUnit::kFahrenheit); },
     "C5 03 00 00 00 00 00 00 00 02 00 00 00 00 00 00 01 CB"},
    {"CPU clock 3600, turn 0",
     [] { return BuildSlotFrame(1, Values(), Turn{0}, TemperatureUnit::kCelsius); },
     "C5 02 00 0E 10 00 00 00 00 02 00 00 00 00 00 00 01 E8"},
    {"CPU 45 C, turn 1",
     [] { return BuildSlotFrame(0, Values(), Turn{1}, TemperatureUnit::kCelsius); },
     "C5 12 01 00 00 00 2D 00 00 02 00 00 00 00 00 00 01 08"},
    {"CPU 45 C in Fahrenheit, turn 0",
     [] { return BuildSlotFrame(0, Values(), Turn{0}, TemperatureUnit::kFahrenheit); },
     "C5 02 02 00 00 00 00 00 71 02 00 00 00 00 00 00 01 3D"},
    {"GPU fan 1500, turn 3",
     [] { return BuildSlotFrame(7, Values(), Turn{3}, TemperatureUnit::kCelsius); },
     "C5 32 14 00 00 00 00 00 00 02 05 DC 00 00 00 00 01 EF"},
    {"GPU power 250, turn 2",
     [] { return BuildSlotFrame(8, Values(), Turn{2}, TemperatureUnit::kCelsius); },
     "C5 22 15 00 00 00 00 00 00 02 00 00 00 FA 00 00 01 F9"},
    {"GPU 45 C, turn 0",
     [] { return BuildSlotFrame(5, Values(), Turn{0}, TemperatureUnit::kCelsius); },
     "C5 02 11 00 00 00 2D 00 00 02 00 00 00 00 00 00 01 08"},
    {"-20 C in Fahrenheit is -4",
     [] {
       MetricValues values = Values();
       // -20 × 1.8 + 32 = -4, which is sent as the two's-complement FF FC in bytes 7 and 8 under
       // the Fahrenheit code 02.
       values[MetricIndex(&SensorSnapshot::cpuTemperature)] = -20;
       return BuildSlotFrame(0, values, Turn{0}, TemperatureUnit::kFahrenheit);
     },
     "C5 02 02 00 00 00 00 FF FC 02 00 00 00 00 00 00 01 C7"},
    {"-1 is FF FF",
     [] {
       MetricValues values = Values();
       // The fan field in bytes 10 and 11 carries the low 16 bits of -1, which is FF FF.
       values[MetricIndex(&SensorSnapshot::cpuFan)] = -1;
       return BuildSlotFrame(2, values, Turn{0}, TemperatureUnit::kCelsius);
     },
     "C5 02 04 00 00 00 00 00 00 02 FF FF 00 00 00 00 01 CC"},
    {"values above 65535 keep their low 16 bits",
     [] {
       MetricValues values = Values();
       // 65541 is 0x10005; only 00 05 reaches bytes 3 and 4, and the checksum changes to match.
       values[MetricIndex(&SensorSnapshot::gpuClock)] = 65536 + 5;
       return BuildSlotFrame(6, values, Turn{0}, TemperatureUnit::kCelsius);
     },
     "C5 02 10 00 05 00 00 00 00 02 00 00 00 00 00 00 01 DF"},
    {"turn 4 gives command byte 0",
     [] { return BuildSlotFrame(1, Values(), Turn{4}, TemperatureUnit::kCelsius); },
     "C5 00 00 0E 10 00 00 00 00 02 00 00 00 00 00 00 01 E6"},
    {"unit 2: no CPU temperature",
     [] { return BuildSlotFrame(0, Values(), Turn{0}, TemperatureUnit{2}); }, "nothing"},
    {"unit 2: no GPU temperature",
     [] { return BuildSlotFrame(5, Values(), Turn{0}, TemperatureUnit{2}); }, "nothing"},
    {"unit 2 leaves other slots alone",
     [] { return BuildSlotFrame(3, Values(), Turn{0}, TemperatureUnit{2}); },
     "C5 02 05 00 00 00 00 00 00 02 00 00 00 41 00 00 01 10"},
    {"no slot 10", [] { return BuildSlotFrame(10, Values(), Turn{0}, TemperatureUnit::kCelsius); },
     "nothing"},
    {"no slot -1", [] { return BuildSlotFrame(-1, Values(), Turn{0}, TemperatureUnit::kCelsius); },
     "nothing"},
};

// The fixture has no state of its own; every check comes from the FrameCase it is given.
class FrameTable : public testing::TestWithParam<FrameCase> {};

// Comparing hex text makes a failure print both byte strings side by side.
TEST_P(FrameTable, BuildsExactBytes) { EXPECT_EQ(Hex(GetParam().build()), GetParam().expected); }

// Test names may only hold letters, digits and underscores. Each other character becomes '_', so
// "CPU clock 3600, turn 0" becomes CPU_clock_3600__turn_0. Two case names that map to the same
// text would clash.
INSTANTIATE_TEST_SUITE_P(DisplayFrame, FrameTable, testing::ValuesIn(kFrameCases),
                         [](const auto& testInfo) {
                           std::string name;
                           for (const char c : std::string(testInfo.param.name)) {
                             // The cast to unsigned char keeps std::isalnum defined for bytes
                             // above 127.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// The enum values are the bytes on the wire. Each Fahrenheit code is its Celsius code plus one:
// 01/02 and 11/12.
TEST(DisplayFrame, KindAndMetricConstantsMatchTheWire) {
  EXPECT_EQ(static_cast<int>(FrameKind::kAllOff), 0);
  EXPECT_EQ(static_cast<int>(FrameKind::kProbe), 1);
  EXPECT_EQ(static_cast<int>(FrameKind::kValue), 2);
  EXPECT_EQ(static_cast<int>(FrameKind::kAnimation), 3);
  const std::pair<MetricCode, int> codes[] = {
      {MetricCode::kCpuClock, 0x00},      {MetricCode::kCpuCelsius, 0x01},
      {MetricCode::kCpuFahrenheit, 0x02}, {MetricCode::kCpuFan, 0x04},
      {MetricCode::kCpuPower, 0x05},      {MetricCode::kGpuClock, 0x10},
      {MetricCode::kGpuCelsius, 0x11},    {MetricCode::kGpuFahrenheit, 0x12},
      {MetricCode::kGpuFan, 0x14},        {MetricCode::kGpuPower, 0x15}};
  for (const auto& [code, wire] : codes) EXPECT_EQ(static_cast<int>(code), wire);
}

// Every frame any slot can produce obeys the frame rules and carries its value in one field.
TEST(DisplayFrame, EverySlotFrameObeysTheFrameRules) {
  // Extremes are included so that the 16-bit truncation and the Fahrenheit overflow of INT32_MAX
  // are exercised in every slot.
  const std::int32_t samples[] = {0, 1, 45, -20, 3600, 65535, 70000, INT32_MIN, INT32_MAX};
  for (int slot = 0; slot < kRotationSlotCount; ++slot) {
    // Turns 4 and 5 lie past the valid 0–3 and must give command byte 0.
    for (std::uint8_t turn = 0; turn < 6; ++turn) {
      // Unit 0 is the one whose temperatures are converted (see the sent value below), 1 sends
      // Celsius unchanged, and 2 is outside both.
      for (std::uint8_t unit = 0; unit < 3; ++unit) {
        for (const std::int32_t sample : samples) {
          SCOPED_TRACE("slot " + std::to_string(slot) + " turn " + std::to_string(turn) + " unit " +
                       std::to_string(unit) + " value " + std::to_string(sample));
          MetricValues values;
          // Every metric gets the same sample, so whatever metric the slot shows carries it.
          values.fill(sample);
          const auto frame = BuildSlotFrame(slot, values, Turn{turn}, TemperatureUnit{unit});
          const DisplayMetric* metric = MetricInSlot(slot);
          const bool temperature = metric != nullptr && metric->temperature;
          // Only a temperature slot with an unknown unit yields no frame. Animation slots have no
          // metric, so they always produce a frame.
          ASSERT_EQ(frame.has_value(), !temperature || unit <= 1);
          if (!frame) continue;
          // These are the fixed bytes of every frame: lead C5, 02 at byte 9, zeros at 14 and 15,
          // and trailer 01 at byte 16.
          EXPECT_EQ((*frame)[0], 0xC5);
          EXPECT_EQ((*frame)[9], 2);
          EXPECT_EQ((*frame)[14], 0);
          EXPECT_EQ((*frame)[15], 0);
          EXPECT_EQ((*frame)[16], 1);
          // The checksum is the sum of bytes 0–16 modulo 256. For the all-off frame, C5 + 01 + 01
          // = C7.
          unsigned sum = 0;
          for (std::size_t i = 0; i < 17; ++i) sum += (*frame)[i];
          EXPECT_EQ((*frame)[17], sum % 256);
          const DecodedFrame decoded = DecodeFrame(*frame);
          EXPECT_EQ(decoded.fault, FrameFault::kNone);
          // Slots 4 and 9 hold no metric and always send the fixed animation frame, whatever the
          // turn or value.
          if (slot == 4 || slot == 9) {
            EXPECT_EQ(*frame, kAnimationFrame);
            continue;
          }
          // The command byte is turn × 16 + 2, so turn 1 gives 0x12 and turn 3 gives 0x32.
          EXPECT_EQ((*frame)[1], turn <= 3 ? turn * 16 + 2 : 0);
          EXPECT_EQ(decoded.metric & kGpuBit, slot >= 5 ? kGpuBit : 0);
          const std::int32_t sent = temperature && unit == 0 ? CelsiusToFahrenheit(sample) : sample;
          // Only the low 16 bits of the two's-complement value survive. INT32_MIN arrives as 0000,
          // and INT32_MAX as FFFF.
          EXPECT_EQ(decoded.field, static_cast<std::uint32_t>(sent) & 0xFFFFu);
          // Only the metric's own field (and the fixed bytes) may be non-zero.
          int nonZeroFieldBytes = 0;
          // These are all bytes outside the header, the fixed 02 and the trailer. Each metric's
          // field is two bytes wide, so at most two of them may be non-zero.
          for (const std::size_t i : {3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u, 12u, 13u}) {
            nonZeroFieldBytes += (*frame)[i] != 0;
          }
          EXPECT_LE(nonZeroFieldBytes, 2);
        }
      }
    }
  }
}

// The result is truncated toward zero, not floored. For -18: -32.4 + 32 = -0.4, which gives 0. For
// 37: 98.6 gives 98.
TEST(DisplayFrame, FahrenheitFromTheTruncatedCelsiusInteger) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {45, 113},
      {-20, -4},
      {0, 32},
      {37, 98},
      {-40, -40},
      {100, 212},
      {-18, 0},
      {-17, 1},
      // 2147483647 x 1.8 + 32 = 3865470596.6, whose low 32 bits read as -429496700.
      {INT32_MAX, -429496700}};
  for (const auto& [celsius, fahrenheit] : cases) {
    EXPECT_EQ(CelsiusToFahrenheit(celsius), fahrenheit) << celsius;
  }
}

// The frame is taken by value, so the shared constant stays intact and only the returned copy
// carries the bad byte.
DisplayFrame Broken(DisplayFrame frame, std::size_t index, std::uint8_t value) {
  frame[index] = value;
  return frame;
}

// The probe's checksum is C9, so writing C8 breaks only the checksum. Writing 02 at byte 16 breaks
// only the trailer, and C4 at byte 0 breaks only the lead.
TEST(DisplayFrame, DescribesWhatTheDisplayWouldShow) {
  const MetricValues values = Values();
  const std::pair<DisplayFrame, const char*> cases[] = {
      {*BuildSlotFrame(1, values, Turn{0}, TemperatureUnit::kCelsius),
       "CPU clock 3600 MHz, turn 0"},
      {*BuildSlotFrame(0, values, Turn{1}, TemperatureUnit::kCelsius),
       "CPU temperature 45 °C, turn 1"},
      {*BuildSlotFrame(0, values, Turn{0}, TemperatureUnit::kFahrenheit),
       "CPU temperature 113 °F, turn 0"},
      {*BuildSlotFrame(7, values, Turn{3}, TemperatureUnit::kCelsius), "GPU fan 1500 RPM, turn 3"},
      {*BuildSlotFrame(8, values, Turn{2}, TemperatureUnit::kCelsius), "GPU power 250 W, turn 2"},
      {BuildValueFrame(Turn{0}, MetricCode::kGpuCelsius, -5), "GPU temperature -5 °C, turn 0"},
      {BuildValueFrame(Turn{0}, static_cast<MetricCode>(0x07), 1),
       "unknown metric code 0x07, turn 0"},
      {kAnimationFrame, "animation"},
      {kAllOffFrame, "all off"},
      {kProbeFrame, "probe"},
      {Broken(kProbeFrame, 17, 0xC8), "bad checksum"},
      {Broken(kProbeFrame, 16, 0x02), "bad trailer"},
      {Broken(kProbeFrame, 0, 0xC4), "bad lead byte"},
  };
  for (const auto& [frame, text] : cases) {
    EXPECT_EQ(DescribeFrame(DecodeFrame(frame)), text) << FrameToHex(frame);
  }
  // DecodeFrame takes input of any length; two bytes are reported as a bad length rather than read
  // past their end.
  const std::uint8_t shortFrame[] = {0xC5, 0x01};
  EXPECT_EQ(DescribeFrame(DecodeFrame(shortFrame)), "bad length");
}

// One stream with garbage, a false lead byte, a bad frame and good frames, fed in pieces of
// every size: the reader finds the same frames whatever the split.
TEST(DisplayFrameReader, FindsFramesSplitGluedAndAfterGarbage) {
  std::vector<std::uint8_t> stream{0x00, 0x5C, 0xFF};  // garbage before any frame
  auto append = [&](const DisplayFrame& frame) {
    stream.insert(stream.end(), frame.begin(), frame.end());
  };
  append(kProbeFrame);
  append(*BuildSlotFrame(1, Values(), Turn{0}, TemperatureUnit::kCelsius));  // glued to the probe
  // The false C5 starts 18 bytes whose byte 16 is the animation frame's 00, so it is reported as a
  // bad trailer. The animation frame after it is still expected, so the reader must search again
  // inside the bytes it rejected.
  stream.insert(stream.end(), {0xC5, 0x99});  // a lead byte that starts no frame
  append(kAnimationFrame);
  // The broken all-off frame has a good trailer but a zero checksum. The intact copy after it must
  // still be found.
  append(Broken(kAllOffFrame, 17, 0x00));  // bad checksum
  append(kAllOffFrame);
  const std::vector<std::string> expected{
      "probe", "CPU clock 3600 MHz, turn 0", "bad trailer", "animation", "bad checksum", "all off"};
  // The sizes cover single bytes, splits just around the 18-byte frame length, and pieces bigger
  // than the whole stream.
  for (const std::size_t piece : {1u, 2u, 5u, 17u, 18u, 19u, 64u, 4096u}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    DisplayFrameReader reader;
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      const std::size_t size = std::min(piece, stream.size() - at);
      for (const ReceivedFrame& frame :
           reader.Feed(std::span<const std::uint8_t>(stream.data() + at, size))) {
        seen.push_back(DescribeFrame(frame.decoded));
      }
    }
    EXPECT_EQ(seen, expected);
    // The stream ends exactly on a whole frame, so no bytes may remain buffered.
    EXPECT_EQ(reader.Pending(), 0u);
  }
}

TEST(DisplayFrameReader, DropsGarbageWithoutLeadBytes) {
  DisplayFrameReader reader;
  // Bytes with no 0xC5 among them can never start a frame. Pending() staying 0 shows they are
  // dropped rather than kept.
  const std::vector<std::uint8_t> garbage(100000, 0x41);
  EXPECT_TRUE(reader.Feed(garbage).empty());
  EXPECT_EQ(reader.Pending(), 0u);
  // Right after the garbage is dropped, the next probe comes out whole and unchanged.
  const auto frames = reader.Feed(kProbeFrame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].bytes, kProbeFrame);
}

}  // namespace
}  // namespace quarnel
