// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/port_choice.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// probeAll and named go to ChoosePort as its second and third arguments. expected holds the probe
// decision and the reason text that must come with it.
struct ChoiceCase {
  const char* name;
  SerialPortInfo port;
  bool probeAll;
  bool named;
  PortChoice expected;
};

// With neither flag, only USB id 2e3c:5740 is probed. Another product of that vendor is refused
// too. The reason quotes the id, or says "not a USB device" when the id is empty. Either flag
// probes the port whatever its id, even a port with no sysfs path.
const ChoiceCase kChoiceCases[] = {
    {"the display", {"/dev/ttyACM0", "/devices/usb1/1-2", "2e3c:5740"}, false, false, {true, ""}},
    {"an FTDI adapter",
     {"/dev/ttyUSB0", "/devices/usb1/1-3", "0403:6001"},
     false,
     false,
     {false, "not the display: 0403:6001"}},
    {"a console UART",
     {"/dev/ttyS0", "", ""},
     false,
     false,
     {false, "not the display: not a USB device"}},
    {"another product of the same vendor",
     {"/dev/ttyACM1", "/d", "2e3c:5741"},
     false,
     false,
     {false, "not the display: 2e3c:5741"}},
    {"every port asked for", {"/dev/ttyUSB0", "/d", "0403:6001"}, true, false, {true, ""}},
    {"a port the user named", {"/dev/ttyS0", "", ""}, false, true, {true, ""}},
};

class PortChoiceTable : public testing::TestWithParam<ChoiceCase> {};

TEST_P(PortChoiceTable, ProbesOnlyWhatItMay) {
  const ChoiceCase& row = GetParam();
  const PortChoice choice = ChoosePort(row.port, row.probeAll, row.named);
  EXPECT_EQ(choice.probe, row.expected.probe);
  EXPECT_EQ(choice.reason, row.expected.reason);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "an FTDI adapter" becomes "an_FTDI_adapter". The cast to unsigned char keeps
// isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(PortChoice, PortChoiceTable, testing::ValuesIn(kChoiceCases),
                         [](const auto& testInfo) {
                           std::string name;
                           for (const char c : std::string(testInfo.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// Ids are lower-cased, a trailing newline is dropped, and " 403" is padded to "0403". An empty,
// five-digit or non-hex part gives an empty result.
TEST(PortChoice, UsbIdsAreNormalised) {
  EXPECT_EQ(UsbIdText("2E3C", "5740\n"), "2e3c:5740");
  EXPECT_EQ(UsbIdText(" 403", "6001"), "0403:6001");
  EXPECT_EQ(UsbIdText("", "6001"), "");
  EXPECT_EQ(UsbIdText("12345", "6001"), "");
  EXPECT_EQ(UsbIdText("xyz", "6001"), "");
}

}  // namespace
}  // namespace quarnel
