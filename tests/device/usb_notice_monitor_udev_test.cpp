// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <poll.h>

#include "device/usb_notice_monitor.h"

namespace quarnel {
namespace {

// Containers have no udev: the monitor must then be absent or quiet, never a crash or a block.
TEST(UdevNoticeMonitor, ConstructsOrFailsSoft) {
  auto monitor = MakeUsbNoticeMonitor();
  if (!monitor) GTEST_SKIP() << "udev cannot be reached here";
  ASSERT_GE(monitor->Fd(), 0);
  pollfd entry{monitor->Fd(), POLLIN, 0};
  EXPECT_GE(::poll(&entry, 1, 0), 0);
  for (const DeviceNotice& notice : monitor->ReadPending())
    EXPECT_FALSE(notice.interfaceName.empty());
}

}  // namespace
}  // namespace quarnel
