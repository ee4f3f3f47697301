// SPDX-License-Identifier: GPL-3.0-or-later
// A HID device that records what is asked of it, for tests of the HID sender.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "device/hid_device.h"

namespace quarnel::testing {

// Plain members on purpose: under ThreadSanitizer, any access not serialised by the sender
// shows up as a race.
struct HidLog {
  std::vector<std::string> calls;  // "open 5131:2007", "write", "close"
  std::vector<std::vector<std::uint8_t>> reports;
  bool present = true;  // Open finds a device
  bool writeFails = false;
  bool open = false;
  int writesInFlight = 0;
  int closesDuringWrite = 0;
  int writesWhileClosed = 0;
};

class RecordingHidDevice final : public HidDevice {
 public:
  explicit RecordingHidDevice(HidLog& log) : log_(log) {}

  bool Open(std::uint16_t vendorId, std::uint16_t productId) override {
    char text[32];
    std::snprintf(text, sizeof text, "open %04x:%04x", vendorId, productId);
    log_.calls.emplace_back(text);
    log_.open = log_.present;
    return log_.open;
  }

  bool Write(std::span<const std::uint8_t> report) override {
    ++log_.writesInFlight;
    if (!log_.open) ++log_.writesWhileClosed;
    log_.calls.emplace_back("write");
    log_.reports.emplace_back(report.begin(), report.end());
    --log_.writesInFlight;
    return !log_.writeFails;
  }

  void Close() override {
    if (log_.writesInFlight != 0) ++log_.closesDuringWrite;
    log_.calls.emplace_back("close");
    log_.open = false;
  }

 private:
  HidLog& log_;
};

}  // namespace quarnel::testing
