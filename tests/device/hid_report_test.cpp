// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid_report.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace quarnel {
namespace {

TEST(BuildHidReport, EveryReportHasLengthPrefixAndZeroTail) {
  for (const HidReportValues& values :
       {HidReportValues{}, HidReportValues{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
        HidReportValues{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 1, 2, 3, 4, 5, 6}}) {
    const HidReport report = BuildHidReport(values);
    EXPECT_EQ(report.size(), 65u);
    EXPECT_EQ(report[0], 0x00);
    EXPECT_EQ(report[1], 0x40);
    for (std::size_t i = 18; i < report.size(); ++i) EXPECT_EQ(report[i], 0) << i;
  }
}

struct ReportCase {
  const char* name;
  HidReportValues values;
  std::vector<std::uint8_t> head;  // bytes 0-17
};

// Test names carry the row name; the row itself is not worth printing.
inline void PrintTo(const ReportCase& row, std::ostream* out) { *out << row.name; }

class BuildHidReportTable : public ::testing::TestWithParam<ReportCase> {};

TEST_P(BuildHidReportTable, PutsEachValueInItsField) {
  const HidReport report = BuildHidReport(GetParam().values);
  EXPECT_EQ(std::vector<std::uint8_t>(report.begin(), report.begin() + 18), GetParam().head);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuildHidReportTable,
    ::testing::Values(ReportCase{"Example",
                                 {45, 12, 3600, 1200, 65, 50, 30, 1800, 1500, 250},
                                 {0x00, 0x40, 0x2D, 0x0C, 0x0E, 0x10, 0x04, 0xB0, 0x00, 0x41, 0x32,
                                  0x1E, 0x07, 0x08, 0x05, 0xDC, 0x00, 0xFA}},
                      // 300 = 0x12C keeps 0x2C; -1 keeps 0xFF; 70000 = 0x11170 keeps 0x1170.
                      ReportCase{"LowBitsOnly",
                                 {300, 0, 70000, 0, 0, -1, 0, 0, 0, 0},
                                 {0x00, 0x40, 0x2C, 0x00, 0x11, 0x70, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0,
                                  0, 0, 0}},
                      ReportCase{"NegativeSixteenBit",
                                 {0, 256, -2, 65536, 65535, 0, 0, 0, -32768, 0},
                                 {0x00, 0x40, 0, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xFF, 0, 0, 0,
                                  0, 0x80, 0x00, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quarnel
