// SPDX-License-Identifier: GPL-3.0-or-later
// Sends the HID report once per cycle and owns the HID display's handle.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "device/device_log.h"
#include "device/hid_device.h"
#include "device/hid_report.h"

namespace quarnel {

enum class HidOutcome {
  kNoDevice,     // none held and none could be opened
  kOpened,       // opened this cycle; the first report goes out next cycle
  kWritten,      // the report was written
  kWriteFailed,  // the write failed: the handle was closed, the next cycle opens it again
};

// Thread-safe: the worker calls SendHidReport while the UI thread (or the daemon's notice
// handler) may call DropDevice; a mutex keeps a close from ever overlapping a write.
class HidSender {
 public:
  explicit HidSender(std::unique_ptr<HidDevice> device, DeviceLog log = LogToStandardError);
  HidSender(const HidSender&) = delete;
  HidSender& operator=(const HidSender&) = delete;
  ~HidSender();

  // With no device held: tries to open it and writes nothing, so the first report reaches a
  // newly opened device one cycle later. With a device: builds and writes one report. A
  // failed write closes the handle as a removal would: a display whose removal was never
  // reported (or that was unplugged and plugged again) is found again by a later cycle.
  HidOutcome SendHidReport(const MetricValues& values);

  // The device was removed: close and forget it. False when none was held.
  bool DropDevice();

  // Never waits for a write in progress: a window asks this to say what is connected.
  bool HasDevice() const { return open_.load(); }

 private:
  void Close(const char* why);

  mutable std::mutex mutex_;
  std::unique_ptr<HidDevice> device_;
  DeviceLog log_;
  std::atomic<bool> open_{false};  // changed under mutex_
};

}  // namespace quarnel
