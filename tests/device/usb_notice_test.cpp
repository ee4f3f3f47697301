// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/usb_notice.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "device/usb_notice_monitor.h"

namespace quarnel {
namespace {

// Suffix that ends every expected interface name in the table; each name is built as
// \\?\USB#VID_xxxx&PID_xxxx#instance followed by this text.
constexpr const char* kGuid = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
// Common path prefix of each row's usbDevpath. When the serial is empty or unusable, the instance
// part of an expected name is the last path segment: for ".../usb1/1-2" it is "1-2".
constexpr const char* kHub = "/devices/pci0000:00/0000:00:14.0/usb1/";

// One table row: the name that becomes the generated test's name, the UsbEvent given to NoticeFor,
// the interface name expected from it, and the action ClassifyNotice must choose for that notice.
struct NoticeCase {
  const char* name;
  UsbEvent event;
  std::string interfaceName;  // empty: no notice
  NoticeAction action;
};

// Test names carry the row name; the row itself is not worth printing.
inline void PrintTo(const NoticeCase& row, std::ostream* out) { *out << row.name; }

// Empty fixture that only exists to run the test below once per NoticeCase row.
class UsbNoticeTable : public ::testing::TestWithParam<NoticeCase> {};

// Naming and classifying are tested as one path: ClassifyNotice is given the notice that NoticeFor
// built, not a hand-made one.
TEST_P(UsbNoticeTable, NamesAndClassifiesTheEvent) {
  const NoticeCase& row = GetParam();
  const auto notice = NoticeFor(row.event);
  // For rows that expect no notice, nothing more is checked, so their action column is not used.
  if (row.interfaceName.empty()) {
    EXPECT_FALSE(notice.has_value());
    return;
  }
  // ASSERT rather than EXPECT, so a missing notice stops the test before the optional is
  // dereferenced.
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->interfaceName, row.interfaceName);
  EXPECT_EQ(notice->usbDevpath, row.event.usbDevpath);
  // The "bind" row gives no notice, so only "add" and "remove" rows reach this line. "add" must
  // give an arrival, and any other action a removal.
  EXPECT_EQ(notice->kind,
            row.event.action == "add" ? DeviceNoticeKind::kArrival : DeviceNoticeKind::kRemoval);
  EXPECT_EQ(ClassifyNotice(*notice), row.action);
}

// A std::string copy of the prefix, so that each row can append its port with +, which two const
// char* cannot do.
const std::string kHubPath = kHub;

// Worked cases in the rows. Ids are upper-cased and padded to four hex digits ("a","7" gives
// VID_000A&PID_0007), and five digits ("2e3cc") give no notice. A serial containing '#' or '\' is
// replaced by the path segment. Arrivals come only from "tty" events and removals only from "usb"
// events. 2E3C/5740 gives kRescan on arrival and kCloseSerialDevice on removal. 5131/2007 gives
// kDropHidDevice only on removal. Any other id gives kNone.
INSTANTIATE_TEST_SUITE_P(
    Table, UsbNoticeTable,
    ::testing::Values(NoticeCase{"SerialPortArrives",
                                 {"add", "tty", kHubPath + "1-2", "2e3c", "5740", "A1B2"},
                                 std::string("\\\\?\\USB#VID_2E3C&PID_5740#A1B2") + kGuid,
                                 NoticeAction::kRescan},
                      NoticeCase{"SerialDisplayRemoved",
                                 {"remove", "usb", kHubPath + "1-2", "2E3C", "5740", ""},
                                 std::string("\\\\?\\USB#VID_2E3C&PID_5740#1-2") + kGuid,
                                 NoticeAction::kCloseSerialDevice},
                      NoticeCase{"HidDisplayRemoved",
                                 {"remove", "usb", kHubPath + "1-3.4", "5131", "2007", "0001"},
                                 std::string("\\\\?\\USB#VID_5131&PID_2007#0001") + kGuid,
                                 NoticeAction::kDropHidDevice},
                      // The HID display's arrival needs nothing: the next HID cycle opens it.
                      NoticeCase{"HidPortArrives",
                                 {"add", "tty", kHubPath + "1-3", "5131", "2007", ""},
                                 std::string("\\\\?\\USB#VID_5131&PID_2007#1-3") + kGuid,
                                 NoticeAction::kNone},
                      NoticeCase{"OtherDeviceRemoved",
                                 {"remove", "usb", kHubPath + "1-5", "046d", "c52b", "X"},
                                 std::string("\\\\?\\USB#VID_046D&PID_C52B#X") + kGuid,
                                 NoticeAction::kNone},
                      NoticeCase{"UnpaddedIds",
                                 {"remove", "usb", kHubPath + "1-6", "a", "7", ""},
                                 std::string("\\\\?\\USB#VID_000A&PID_0007#1-6") + kGuid,
                                 NoticeAction::kNone},
                      NoticeCase{"SerialWithSeparatorIsReplaced",
                                 {"remove", "usb", kHubPath + "1-2", "2e3c", "5740", "a#b\\c"},
                                 std::string("\\\\?\\USB#VID_2E3C&PID_5740#1-2") + kGuid,
                                 NoticeAction::kCloseSerialDevice},
                      NoticeCase{"UsbDeviceAddIsNoNotice",
                                 {"add", "usb", kHubPath + "1-2", "2e3c", "5740", ""},
                                 "",
                                 NoticeAction::kNone},
                      NoticeCase{"TtyRemoveIsNoNotice",
                                 {"remove", "tty", kHubPath + "1-2", "2e3c", "5740", ""},
                                 "",
                                 NoticeAction::kNone},
                      NoticeCase{"BindIsNoNotice",
                                 {"bind", "usb", kHubPath + "1-2", "2e3c", "5740", ""},
                                 "",
                                 NoticeAction::kNone},
                      NoticeCase{"BadIdIsNoNotice",
                                 {"remove", "usb", kHubPath + "1-2", "2e3cc", "5740", ""},
                                 "",
                                 NoticeAction::kNone},
                      NoticeCase{"MissingIdIsNoNotice",
                                 {"remove", "usb", kHubPath + "1-2", "", "", ""},
                                 "",
                                 NoticeAction::kNone}),
    [](const auto& row) { return std::string(row.param.name); });

// The id text must sit at index 1 or later and must match case. The same name at index 0, or in
// lower case, gives kNone. When both ids appear in a removal, kDropHidDevice is chosen.
TEST(ClassifyNotice, MatchesCaseSensitivelyAfterTheFirstCharacter) {
  const struct {
    DeviceNoticeKind kind;
    const char* name;
    NoticeAction action;
  } cases[] = {
      {DeviceNoticeKind::kArrival, "VID_2E3C&PID_5740", NoticeAction::kNone},
      {DeviceNoticeKind::kArrival, "xVID_2E3C&PID_5740", NoticeAction::kRescan},
      {DeviceNoticeKind::kArrival, "x#vid_2e3c&pid_5740", NoticeAction::kNone},
      {DeviceNoticeKind::kRemoval, "VID_5131&PID_2007", NoticeAction::kNone},
      {DeviceNoticeKind::kRemoval, "xVID_5131&PID_2007", NoticeAction::kDropHidDevice},
      {DeviceNoticeKind::kRemoval, "xVID_5131&PID_2007VID_2E3C&PID_5740",
       NoticeAction::kDropHidDevice},
      {DeviceNoticeKind::kRemoval, "", NoticeAction::kNone},
  };
  // The row name is streamed into each failure, because this loop runs inside a single test and
  // has no per-row test names.
  for (const auto& row : cases) {
    EXPECT_EQ(ClassifyNotice(DeviceNotice{row.kind, row.name, {}}), row.action) << row.name;
  }
}

TEST(ParseUsbProductProperty, ReadsVendorAndProduct) {
  const auto ids = ParseUsbProductProperty("2e3c/5740/100");
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(ids->vendorId, "2e3c");
  EXPECT_EQ(ids->productId, "5740");
  // The rejected inputs are: empty text, fewer than three slash-separated fields, non-hex digits,
  // a vendor of five digits, and an empty vendor. The accepted one keeps the ids in the case they
  // were written ("2e3c" stays lower case).
  for (const char* bad : {"", "2e3c", "2e3c/5740", "zz/1/0", "12345/1/0", "/1/0"}) {
    EXPECT_FALSE(ParseUsbProductProperty(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace quarnel
