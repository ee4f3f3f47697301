// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid_sender.h"

#include <string>

#include "device/display_models.h"

namespace quarnel {

HidSender::HidSender(std::unique_ptr<HidDevice> device, DeviceLog log)
    : device_(std::move(device)), log_(std::move(log)) {
  // An empty log is replaced by one that does nothing, so later calls to log_ need no check.
  if (!log_) log_ = [](const std::string&) {};
}

// Takes the mutex so a close here cannot overlap a write still running on the worker thread.
HidSender::~HidSender() {
  const std::lock_guard lock(mutex_);
  if (open_) device_->Close();
  open_ = false;
}

// Callers already hold mutex_; clearing open_ makes the next SendHidReport try to open again.
void HidSender::Close(const char* why) {
  device_->Close();
  open_ = false;
  log_(std::string("HID display ") + why + "; handle closed");
}

HidOutcome HidSender::SendHidReport(const MetricValues& values) {
  const std::lock_guard lock(mutex_);
  if (!device_) return HidOutcome::kNoDevice;
  if (!open_) {
    // Only models that speak the HID report protocol are tried, in table order; the first that
    // opens is kept.
    for (const DisplayModel& model : kDisplayModels) {
      if (model.protocol != DisplayProtocol::kHidReport) continue;
      open_ = device_->Open(model.vendorId, model.productId);
      if (open_) break;
    }
    if (!open_) return HidOutcome::kNoDevice;
    log_("HID display opened");
    return HidOutcome::kOpened;
  }
  const HidReport report = BuildHidReport(values);
  // A failed write closes the handle at once, so the next cycle reopens rather than writing to a
  // dead handle.
  if (device_->Write(report)) return HidOutcome::kWritten;
  Close("write failed");
  return HidOutcome::kWriteFailed;
}

bool HidSender::DropDevice() {
  const std::lock_guard lock(mutex_);
  // Returns false without logging when nothing is open, so a repeated removal notice is ignored.
  if (!open_) return false;
  Close("removed");
  return true;
}

}  // namespace quarnel
