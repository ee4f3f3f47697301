// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/usb_instance_id.h"

#include <gtest/gtest.h>

#include "device/usb_notice.h"

namespace quarnel {
namespace {

struct InterfaceCase {
  const char* name;
  const char* interfaceName;
  const char* instance;  // empty: not a USB device's interface
};

// Names as Windows gives them to a device notice: the USB device's own interface, a serial
// port's on a composite device, lower case, and what is not a USB device at all.
const InterfaceCase kInterfaceCases[] = {
    {"usb device", "\\\\?\\USB#VID_2E3C&PID_5740#0123ABC#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
     "USB\\VID_2E3C&PID_5740\\0123ABC"},
    {"composite port",
     "\\\\?\\USB#VID_2E3C&PID_5740&MI_00#7&1a2b3c&0&0000#{86e0d1e0-8089-11d0-9ce4-08003e301f73}",
     "USB\\VID_2E3C&PID_5740&MI_00\\7&1A2B3C&0&0000"},
    {"lower case", "\\\\?\\usb#vid_5131&pid_2007#5&abc&0&3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
     "USB\\VID_5131&PID_2007\\5&ABC&0&3"},
    {"no class", "\\\\?\\USB#VID_2E3C&PID_5740#0123", "USB\\VID_2E3C&PID_5740\\0123"},
    {"hid", "\\\\?\\HID#VID_5131&PID_2007#7&1&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}", ""},
    {"no prefix", "USB#VID_2E3C&PID_5740#0123#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", ""},
    {"no instance", "\\\\?\\USB#VID_2E3C&PID_5740#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", ""},
    {"empty", "", ""},
};

TEST(InstanceOfInterface, TableOfNames) {
  for (const InterfaceCase& c : kInterfaceCases) {
    EXPECT_EQ(InstanceOfInterface(c.interfaceName), c.instance) << c.name;
    const auto notice = NoticeForInterface(DeviceNoticeKind::kRemoval, c.interfaceName);
    EXPECT_EQ(notice.has_value(), *c.instance != '\0') << c.name;
    if (notice) {
      EXPECT_EQ(notice->interfaceName, c.interfaceName) << c.name;
      EXPECT_EQ(notice->usbDevpath, c.instance) << c.name;
    }
  }
}

TEST(UsbIdOfInstance, ReadsIdsInAnyCase) {
  EXPECT_EQ(UsbIdOfInstance("USB\\VID_2E3C&PID_5740\\0123"), "2e3c:5740");
  EXPECT_EQ(UsbIdOfInstance("usb\\vid_2e3c&pid_5740&mi_00\\7&1"), "2e3c:5740");
  EXPECT_EQ(UsbIdOfInstance("FTDIBUS\\VID_0403+PID_6001+A1\\0000"), "");
  for (const char* bad : {"", "USB\\VID_&PID_5740\\1", "USB\\VID_12345&PID_1\\1",
                          "USB\\ROOT_HUB30\\4&1", "USB\\VID_ZZZZ&PID_0001\\1"}) {
    EXPECT_EQ(UsbIdOfInstance(bad), "") << bad;
  }
}

// The notices a removal and an arrival of the display make act as the Linux ones do: the
// device rules read the name, the held ports are found by the instance id.
TEST(NoticeForInterface, DisplayNoticesFollowTheDeviceRules) {
  const auto removal = NoticeForInterface(
      DeviceNoticeKind::kRemoval,
      "\\\\?\\USB#VID_2E3C&PID_5740#0123#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  ASSERT_TRUE(removal.has_value());
  EXPECT_EQ(ClassifyNotice(*removal), NoticeAction::kCloseSerialDevice);
  const auto arrival = NoticeForInterface(
      DeviceNoticeKind::kArrival,
      "\\\\?\\USB#VID_2E3C&PID_5740&MI_00#7&1&0&0000#{86e0d1e0-8089-11d0-9ce4-08003e301f73}");
  ASSERT_TRUE(arrival.has_value());
  EXPECT_EQ(ClassifyNotice(*arrival), NoticeAction::kRescan);
  const auto hid = NoticeForInterface(
      DeviceNoticeKind::kRemoval,
      "\\\\?\\USB#VID_5131&PID_2007#5&1&0&3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  ASSERT_TRUE(hid.has_value());
  EXPECT_EQ(ClassifyNotice(*hid), NoticeAction::kDropHidDevice);
}

}  // namespace
}  // namespace quarnel
