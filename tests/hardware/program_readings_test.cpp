// SPDX-License-Identifier: GPL-3.0-or-later
// The formats of the sensor programs a Windows owner runs (HWiNFO's shared memory,
// LibreHardwareMonitor's data.json), the JSON beneath the latter, the choice of the one
// reading that stands for a value, and the GPU engine counters. Pure code, so it runs on
// every platform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gpu_engines.h"
#include "hwinfo_image.h"
#include "hwinfo_layout.h"
#include "json_value.h"
#include "lhm_data.h"
#include "lhm_documents.h"
#include "program_readings.h"
#include "sdk_abi.h"

namespace quarnel::provider {
namespace {

using test::HwinfoImage;

// value is compared only when a label is given, to within 1e-9.
struct Expected {
  HardwareKind kind;
  int sensorClass;
  const char* label;  // nullptr: nothing is chosen
  double value;
};

// ChooseReading returns an index into readings, so the label and value are looked up there.
// SCOPED_TRACE tags failures with the sensor class, and ASSERT_TRUE ends the whole helper at the
// first missing choice.
void ExpectChoices(const std::vector<ProgramReading>& readings,
                   std::initializer_list<Expected> expected) {
  for (const Expected& want : expected) {
    const auto chosen = ChooseReading(readings, want.kind, want.sensorClass);
    SCOPED_TRACE(std::to_string(want.sensorClass));
    if (want.label == nullptr) {
      EXPECT_FALSE(chosen.has_value());
      continue;
    }
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(readings[*chosen].label, want.label);
    EXPECT_NEAR(readings[*chosen].value, want.value, 1e-9);
  }
}

TEST(HwinfoMemory, DesktopReadingsAreChosenByWhatTheyMeasure) {
  // The image uses the default signature, no extra bytes and the current time as its poll time.
  const auto memory = ParseHwinfoMemory(test::RyzenDesktop().Bytes());
  ASSERT_TRUE(memory.has_value());
  // The processor temperature is Tctl/Tdie, not the first-listed Core0. The board's CPU
  // temperature under the Super I/O chip is not taken either.
  ExpectChoices(memory->readings,
                {
                    {HardwareKind::kProcessor, sdk::kSensorTemperature, "CPU (Tctl/Tdie)", 47.5},
                    {HardwareKind::kProcessor, sdk::kSensorPower, "CPU Package Power", 35.25},
                    // The board's fan labelled for the processor, not the first one.
                    {HardwareKind::kProcessor, sdk::kSensorFan, "CPU", 1234.0},
                    {HardwareKind::kGpu, sdk::kSensorTemperature, "GPU Temperature", 58.0},
                    {HardwareKind::kGpu, sdk::kSensorFan, "GPU Fan1", 1500.0},
                    {HardwareKind::kProcessor, sdk::kSensorClock, nullptr, 0.0},
                });
  // Voltages are no class the display shows.
  for (const ProgramReading& reading : memory->readings) EXPECT_NE(reading.label, "Vcore");
  // Each reading keeps the name of the chip it was read under. The first entry sits on chip 1, so
  // the first reading carries that chip's name.
  EXPECT_EQ(memory->readings.front().hardware, "CPU [#0]: AMD Ryzen 7 5800X: Enhanced");
}

TEST(HwinfoMemory, WhatIsNotLiveOrDoesNotFitGivesNothing) {
  const HwinfoImage desktop = test::RyzenDesktop();
  // Each input breaks one rule: a wrong signature, a span one byte short of what the header
  // describes, and 20 bytes, which is less than the 44-byte header.
  EXPECT_FALSE(ParseHwinfoMemory(desktop.Bytes("DEAD")));
  auto bytes = desktop.Bytes();
  EXPECT_FALSE(ParseHwinfoMemory(std::span(bytes).first(bytes.size() - 1)));
  EXPECT_FALSE(ParseHwinfoMemory(std::span(bytes).first(20)));
  // A reading count that runs past the end, and an element smaller than the layout's.
  auto counted = bytes;
  // Setting count bytes 40 and 41 to 0xFF turns 9 readings into 0x0000FFFF (65535), far beyond the
  // 3944 bytes.
  counted[40] = std::byte{0xFF};
  counted[41] = std::byte{0xFF};
  EXPECT_FALSE(ParseHwinfoMemory(counted));
  auto small = bytes;
  // The reading size 316 is stored as 3C 01 00 00. Writing 16 and 0 makes it 16, smaller than the
  // reading's own fields.
  small[36] = std::byte{16};
  small[37] = std::byte{0};
  EXPECT_FALSE(ParseHwinfoMemory(small));
}

TEST(HwinfoMemory, LargerElementsOfNewerVersionsAndFahrenheitAreRead) {
  const HwinfoImage fahrenheit({{"CPU [#0]: Intel Core i7-7700K: DTS"}},
                               {{1, 0, "CPU Package",
                                 "\xB0"
                                 "F",
                                 122.0},
                                {1, 0, "Core Distance to TjMAX",
                                 "\xB0"
                                 "F",
                                 140.0}});
  // 64 extra bytes per element make a chip 328 bytes and a reading 380 bytes. The first reading
  // converts as (122 - 32) × 5 / 9 = 50.
  const auto memory = ParseHwinfoMemory(fahrenheit.Bytes("HWiS", 64));
  ASSERT_TRUE(memory.has_value());
  ASSERT_EQ(memory->readings.size(), 2u);
  EXPECT_NEAR(memory->readings[0].value, 50.0, 1e-9);
  // The distance to TjMAX, 140 °F or 60 °C, is not chosen.
  ExpectChoices(memory->readings,
                {{HardwareKind::kProcessor, sdk::kSensorTemperature, "CPU Package", 50.0}});
}

TEST(LhmData, CurrentDocumentInAGermanLocale) {
  // The German document's comma decimals must parse, so 54,0 gives 54.0 and 41,7 gives 41.7.
  const auto readings = ParseLhmData(test::kLhmCurrentGerman);
  ASSERT_TRUE(readings.has_value());
  ExpectChoices(*readings,
                {
                    {HardwareKind::kProcessor, sdk::kSensorTemperature, "Core (Tctl/Tdie)", 54.0},
                    {HardwareKind::kProcessor, sdk::kSensorPower, "Package", 41.7},
                    // No fan is labelled for the processor: the first spinning.
                    {HardwareKind::kProcessor, sdk::kSensorFan, "Fan #2", 1187.0},
                    {HardwareKind::kGpu, sdk::kSensorTemperature, "GPU Core", 61.0},
                });
  for (const ProgramReading& reading : *readings) {
    // Fan #2 sits under the Nuvoton chip, yet its hardware is the mainboard node above it, not the
    // chip.
    if (reading.label == "Fan #2") {
      EXPECT_EQ(reading.hardware, "ASUS ROG STRIX B550-F GAMING");
    }
  }
}

TEST(LhmData, OlderDocumentWithoutSensorIdsSkipsOffsets) {
  // Kinds come from the group nodes. Under Clocks, CPU Core #1 is a clock of 3891.2 MHz, while the
  // same label under Temperatures stays a temperature.
  const auto readings = ParseLhmData(test::kLhmOlderEnglish);
  ASSERT_TRUE(readings.has_value());
  ExpectChoices(*readings,
                {{HardwareKind::kProcessor, sdk::kSensorTemperature, "CPU Package", 55.0},
                 {HardwareKind::kProcessor, sdk::kSensorClock, "CPU Core #1", 3891.2},
                 {HardwareKind::kProcessor, sdk::kSensorFan, nullptr, 0.0}});
  // With the package gone, a core is taken, never the distance to TjMax.
  std::vector<ProgramReading> cores;
  for (const ProgramReading& reading : *readings) {
    if (reading.label != "CPU Package") cores.push_back(reading);
  }
  ExpectChoices(cores, {{HardwareKind::kProcessor, sdk::kSensorTemperature, "CPU Core #1", 52.0}});
}

TEST(LhmData, TextThatIsNotTheDocumentGivesNothing) {
  // None of these is the data.json tree: empty text, an array, a root without Children, HTML, and
  // an unclosed object.
  for (const char* text : {"", "[]", "{\"Text\":\"Sensor\"}", "<html>404</html>",
                           "{\"Children\":[{\"Text\":\"x\"}]"}) {
    EXPECT_FALSE(ParseLhmData(text).has_value()) << text;
  }
}

// Values keep their unit and either decimal mark, and a Fahrenheit temperature converts to
// Celsius. A dash, empty text, words, or more than one comma give nothing.
TEST(ProgramValue, NumbersInEitherLocaleAndUnit) {
  struct Row {
    const char* text;
    int sensorClass;
    std::optional<double> value;
  };
  const Row rows[] = {
      {"45.3 \u00b0C", sdk::kSensorTemperature, 45.3},
      {"54,0 \u00b0C", sdk::kSensorTemperature, 54.0},
      {"122.0 \u00b0F", sdk::kSensorTemperature, 50.0},
      {"1200 RPM", sdk::kSensorFan, 1200.0},
      {" 3891,2 MHz", sdk::kSensorClock, 3891.2},
      {"-", sdk::kSensorTemperature, std::nullopt},
      {"", sdk::kSensorFan, std::nullopt},
      {"n/a", sdk::kSensorPower, std::nullopt},
      {"1,2,3 W", sdk::kSensorPower, std::nullopt},
  };
  for (const Row& row : rows) {
    const auto value = ParseProgramValue(row.text, row.sensorClass);
    ASSERT_EQ(value.has_value(), row.value.has_value()) << row.text;
    if (value) {
      EXPECT_NEAR(*value, *row.value, 1e-9) << row.text;
    }
  }
}

TEST(Json, ValuesAndEscapes) {
  // One document covers every JSON value type, a surrogate pair and the standard escapes.
  const auto value = ParseJson(R"( {"a": [1, -2.5e1, true, false, null],
      "s": "\u00e4\ud83d\ude00\n\"/", "o": {}} )");
  ASSERT_TRUE(value.has_value());
  const JsonValue* array = value->Member("a");
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->Elements().size(), 5u);
  // -2.5e1 is exactly -25, so EXPECT_EQ is enough for this double.
  EXPECT_EQ(array->Elements()[1].Number(), -25.0);
  EXPECT_EQ(array->Elements()[2].type(), JsonValue::Type::kBool);
  EXPECT_EQ(array->Elements()[4].type(), JsonValue::Type::kNull);
  EXPECT_EQ(value->Member("s")->Text(), "\xC3\xA4\xF0\x9F\x98\x80\n\"/");
  EXPECT_EQ(value->Member("o")->type(), JsonValue::Type::kObject);
  EXPECT_EQ(value->Member("missing"), nullptr);
}

TEST(Json, MalformedTextGivesNothing) {
  // 100 nested arrays are balanced, yet they are expected to be refused, so the parser refuses
  // nesting this deep.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // Each text breaks one rule. The list runs: unclosed object, trailing comma, missing colon,
  // leading zero, leading plus, number out of range, lone high surrogate, unknown escape, raw
  // newline in a string, trailing content, cut literal.
  for (const std::string& text :
       {std::string("{"), std::string("[1,]"), std::string("{\"a\" 1}"), std::string("01"),
        std::string("+1"), std::string("1e999"), std::string("\"\\ud800\""), std::string("\"\\x\""),
        std::string("\"a\nb\""), std::string("[1] 2"), std::string("tru"), deep}) {
    EXPECT_FALSE(ParseJson(text).has_value()) << text;
  }
}

TEST(GpuEngines, BusiestThreeDEngineOfEachAdapter) {
  // For each adapter, the shares of the same 3D engine are added across processes, and the busiest
  // engine is kept, capped at 100. On 0xC5D3, engine 0 at 20 + 15.5 = 35.5 beats engine 1 at 30.
  // On 0xD1E5, 70 + 60 = 130 becomes 100. Video decode and the unparsable LUID are left out.
  const auto loads = GpuLoadByAdapter({
      {"pid_100_luid_0x00000000_0x0000C5D3_phys_0_eng_0_engtype_3D", 20.0},
      {"pid_200_luid_0x00000000_0x0000C5D3_phys_0_eng_0_engtype_3D", 15.5},
      {"pid_200_luid_0x00000000_0x0000C5D3_phys_0_eng_1_engtype_3D", 30.0},
      {"pid_300_luid_0x00000000_0x0000C5D3_phys_0_eng_3_engtype_VideoDecode", 90.0},
      {"pid_100_luid_0x00000001_0x0000D1E5_phys_0_eng_0_engtype_3D", 70.0},
      {"pid_101_luid_0x00000001_0x0000D1E5_phys_0_eng_0_engtype_3D", 60.0},
      {"pid_1_luid_0xZZ_phys_0_eng_0_engtype_3D", 99.0},
  });
  ASSERT_EQ(loads.size(), 2u);
  // The key is the LUID's high part, then its low part.
  EXPECT_DOUBLE_EQ(loads.at({0, 0xC5D3}), 35.5);
  EXPECT_DOUBLE_EQ(loads.at({1, 0xD1E5}), 100.0);
}

}  // namespace
}  // namespace quarnel::provider
