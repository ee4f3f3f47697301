// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid_sender.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "hid_recording_device.h"
#include "support/metric_values.h"

namespace quarnel {
namespace {

using testing::HidLog;
using testing::RecordingHidDevice;
using Calls = std::vector<std::string>;

DeviceLog Quiet() {
  return [](const std::string&) {};
}

const MetricValues kValues = testing::ExampleValues();

TEST(HidSender, OpensOnFirstCycleAndWritesFromTheSecond) {
  HidLog log;
  {
    HidSender sender(std::make_unique<RecordingHidDevice>(log), Quiet());
    EXPECT_FALSE(sender.HasDevice());
    sender.SendHidReport(kValues);
    EXPECT_EQ(log.calls, (Calls{"open 5131:2007"}));
    EXPECT_TRUE(sender.HasDevice());
    sender.SendHidReport(kValues);
    sender.SendHidReport(kValues);
    EXPECT_EQ(log.calls, (Calls{"open 5131:2007", "write", "write"}));
    ASSERT_EQ(log.reports.size(), 2u);
    const HidReport expected = BuildHidReport(kValues);
    EXPECT_EQ(log.reports[0], std::vector<std::uint8_t>(expected.begin(), expected.end()));
  }
  // The handle is closed before the sender (and with it the library) goes.
  EXPECT_EQ(log.calls.back(), "close");
}

TEST(HidSender, AbsentDeviceIsTriedOncePerCycle) {
  HidLog log;
  log.present = false;
  HidSender sender(std::make_unique<RecordingHidDevice>(log), Quiet());
  for (int i = 0; i < 3; ++i) sender.SendHidReport(kValues);
  EXPECT_EQ(log.calls, (Calls{"open 5131:2007", "open 5131:2007", "open 5131:2007"}));
  EXPECT_FALSE(sender.HasDevice());
  EXPECT_FALSE(sender.DropDevice());
  EXPECT_EQ(log.calls.size(), 3u);
}

// A display unplugged without a removal notice (or unplugged and plugged again) fails its
// writes: the dead handle is closed and a later cycle opens the device anew.
TEST(HidSender, FailedWriteClosesAndALaterCycleOpensAgain) {
  HidLog log;
  Calls lines;
  HidSender sender(std::make_unique<RecordingHidDevice>(log),
                   [&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(sender.SendHidReport(kValues), HidOutcome::kOpened);
  log.writeFails = true;
  EXPECT_EQ(sender.SendHidReport(kValues), HidOutcome::kWriteFailed);
  EXPECT_FALSE(sender.HasDevice());
  log.present = false;
  EXPECT_EQ(sender.SendHidReport(kValues), HidOutcome::kNoDevice);
  log.present = true;
  log.writeFails = false;
  EXPECT_EQ(sender.SendHidReport(kValues), HidOutcome::kOpened);
  EXPECT_EQ(sender.SendHidReport(kValues), HidOutcome::kWritten);
  EXPECT_EQ(log.calls, (Calls{"open 5131:2007", "write", "close", "open 5131:2007",
                              "open 5131:2007", "write"}));
  EXPECT_EQ(lines, (Calls{"HID display opened", "HID display write failed; handle closed",
                          "HID display opened"}));
}

TEST(HidSender, DropDeviceClosesAndTheNextCycleOpensAgain) {
  HidLog log;
  HidSender sender(std::make_unique<RecordingHidDevice>(log), Quiet());
  sender.SendHidReport(kValues);
  sender.SendHidReport(kValues);
  EXPECT_TRUE(sender.DropDevice());
  EXPECT_FALSE(sender.HasDevice());
  EXPECT_FALSE(sender.DropDevice());
  sender.SendHidReport(kValues);
  sender.SendHidReport(kValues);
  EXPECT_EQ(log.calls, (Calls{"open 5131:2007", "write", "close", "open 5131:2007", "write"}));
}

// The removal notice arrives on another thread while the worker writes: a close never
// overlaps a write and no write goes to a closed handle (ThreadSanitizer checks the rest).
TEST(HidSender, RemovalOnAnotherThreadNeverClosesUnderAWrite) {
  HidLog log;
  HidSender sender(std::make_unique<RecordingHidDevice>(log), Quiet());
  constexpr int kCycles = 2000;
  int drops = 0;
  std::thread worker([&] {
    for (int i = 0; i < kCycles; ++i) sender.SendHidReport(kValues);
  });
  for (int i = 0; i < kCycles; ++i) {
    if (sender.DropDevice()) ++drops;
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(log.closesDuringWrite, 0);
  EXPECT_EQ(log.writesWhileClosed, 0);
  int opens = 0;
  int closes = 0;
  for (const auto& call : log.calls) {
    opens += call.starts_with("open") ? 1 : 0;
    closes += call == "close" ? 1 : 0;
  }
  EXPECT_EQ(closes, drops);
  EXPECT_EQ(opens + static_cast<int>(log.reports.size()), kCycles);
}

}  // namespace
}  // namespace quarnel
