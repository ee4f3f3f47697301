// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "device/hid_device.h"
#include "device/hid_report.h"

namespace quarnel {
namespace {

// The real library with no such device attached: every call fails soft, and a device object
// that never opened anything still shuts the library down cleanly.
TEST(HidapiDevice, AbsentDeviceFailsSoft) {
  for (int round = 0; round < 2; ++round) {
    auto device = MakeHidapiDevice();
    ASSERT_NE(device, nullptr);
    const HidReport report{};
    EXPECT_FALSE(device->Write(report));
    // 0 would match any device; vendor 0xFFFF is never assigned to a maker.
    EXPECT_FALSE(device->Open(0xFFFF, 0xFFFF));
    EXPECT_FALSE(device->Write(report));
    device->Close();
  }
}

}  // namespace
}  // namespace quarnel
