// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid_report.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "support/metric_values.h"

namespace quarnel {
namespace {

using testing::ValuesOf;

// Whatever the values, the report is 65 bytes long, starts 0x00 0x40 (0x40 is 64, one less than
// the size), and has zeros from byte 18 to the end.
TEST(BuildHidReport, EveryReportHasLengthPrefixAndZeroTail) {
  MetricValues none{};
  MetricValues minusOne{};
  // Every field at -1 checks that the sign bits of negative values never spill past the field into
  // the zero tail.
  minusOne.fill(-1);
  // The first four CPU fields get the extremes of int32. The rest get small distinct values, so a
  // field that spilled into its neighbour or into the tail would change bytes the loop checks.
  const MetricValues extremes = ValuesOf({{&SensorSnapshot::cpuTemperature, INT32_MIN},
                                          {&SensorSnapshot::cpuLoad, INT32_MAX},
                                          {&SensorSnapshot::cpuClock, INT32_MIN},
                                          {&SensorSnapshot::cpuFan, INT32_MAX},
                                          {&SensorSnapshot::cpuPower, 1},
                                          {&SensorSnapshot::gpuTemperature, 2},
                                          {&SensorSnapshot::gpuLoad, 3},
                                          {&SensorSnapshot::gpuClock, 4},
                                          {&SensorSnapshot::gpuFan, 5},
                                          {&SensorSnapshot::gpuPower, 6}});
  for (const MetricValues& values : {none, minusOne, extremes}) {
    const HidReport report = BuildHidReport(values);
    EXPECT_EQ(report.size(), 65u);
    EXPECT_EQ(report[0], 0x00);
    EXPECT_EQ(report[1], 0x40);
    // The streamed index names the tail byte that was not zero.
    for (std::size_t i = 18; i < report.size(); ++i) EXPECT_EQ(report[i], 0) << i;
  }
}

// One table row. Its name becomes the test name, and head is compared with the first 18 bytes of
// the built report.
struct ReportCase {
  const char* name;
  MetricValues values;
  std::vector<std::uint8_t> head;  // bytes 0-17
};

// Test names carry the row name; the row itself is not worth printing.
inline void PrintTo(const ReportCase& row, std::ostream* out) { *out << row.name; }

class BuildHidReportTable : public ::testing::TestWithParam<ReportCase> {};

// Only the head is compared here. The zero tail is covered by
// EveryReportHasLengthPrefixAndZeroTail.
TEST_P(BuildHidReportTable, PutsEachValueInItsField) {
  const HidReport report = BuildHidReport(GetParam().values);
  EXPECT_EQ(std::vector<std::uint8_t>(report.begin(), report.begin() + 18), GetParam().head);
}

// The rows show the layout. Byte 2 is CPU temperature and byte 3 CPU load, one byte each. Bytes
// 4-5 are CPU clock, 6-7 CPU fan and 8-9 CPU power, each high byte first. GPU fields follow in the
// same order from byte 10. In NegativeSixteenBit, cpuClock -2 gives FF FE, cpuFan 65536 wraps to
// 00 00, cpuLoad 256 gives 00 and gpuFan -32768 gives 80 00. Row names must stay valid test names.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildHidReportTable,
    ::testing::Values(ReportCase{"Example",
                                 testing::ExampleValues(),
                                 {0x00, 0x40, 0x2D, 0x0C, 0x0E, 0x10, 0x04, 0xB0, 0x00, 0x41, 0x32,
                                  0x1E, 0x07, 0x08, 0x05, 0xDC, 0x00, 0xFA}},
                      // 300 = 0x12C keeps 0x2C; -1 keeps 0xFF; 70000 = 0x11170 keeps 0x1170.
                      ReportCase{"LowBitsOnly",
                                 ValuesOf({{&SensorSnapshot::cpuTemperature, 300},
                                           {&SensorSnapshot::cpuLoad, 0},
                                           {&SensorSnapshot::cpuClock, 70000},
                                           {&SensorSnapshot::cpuFan, 0},
                                           {&SensorSnapshot::cpuPower, 0},
                                           {&SensorSnapshot::gpuTemperature, -1},
                                           {&SensorSnapshot::gpuLoad, 0},
                                           {&SensorSnapshot::gpuClock, 0},
                                           {&SensorSnapshot::gpuFan, 0},
                                           {&SensorSnapshot::gpuPower, 0}}),
                                 {0x00, 0x40, 0x2C, 0x00, 0x11, 0x70, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0,
                                  0, 0, 0}},
                      ReportCase{"NegativeSixteenBit",
                                 ValuesOf({{&SensorSnapshot::cpuTemperature, 0},
                                           {&SensorSnapshot::cpuLoad, 256},
                                           {&SensorSnapshot::cpuClock, -2},
                                           {&SensorSnapshot::cpuFan, 65536},
                                           {&SensorSnapshot::cpuPower, 65535},
                                           {&SensorSnapshot::gpuTemperature, 0},
                                           {&SensorSnapshot::gpuLoad, 0},
                                           {&SensorSnapshot::gpuClock, 0},
                                           {&SensorSnapshot::gpuFan, -32768},
                                           {&SensorSnapshot::gpuPower, 0}}),
                                 {0x00, 0x40, 0, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xFF, 0, 0, 0,
                                  0, 0x80, 0x00, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quarnel
