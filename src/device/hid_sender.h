// Sends the HID report once per cycle and owns the HID display's handle.
#pragma once

#include <memory>
#include <mutex>

#include "device/hid_device.h"
#include "device/hid_report.h"

namespace quarnel {

// Thread-safe: the worker calls SendHidReport while the UI thread (or the daemon's notice
// handler) may call DropDevice; a mutex keeps a close from ever overlapping a write.
class HidSender {
 public:
  explicit HidSender(std::unique_ptr<HidDevice> device);
  HidSender(const HidSender&) = delete;
  HidSender& operator=(const HidSender&) = delete;
  ~HidSender();

  // With no device held: tries to open it and writes nothing, so the first report reaches a
  // newly opened device one cycle later. With a device: builds and writes one report; a
  // failed write keeps the device, the next cycle writes again.
  void SendHidReport(const HidReportValues& values);

  // The device was removed: close and forget it. False when none was held.
  bool DropDevice();

  bool HasDevice() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<HidDevice> device_;
  bool open_ = false;
};

}  // namespace quarnel
