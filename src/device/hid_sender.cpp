#include "device/hid_sender.h"

namespace quarnel {

HidSender::HidSender(std::unique_ptr<HidDevice> device) : device_(std::move(device)) {}

HidSender::~HidSender() { DropDevice(); }

void HidSender::SendHidReport(const HidReportValues& values) {
  const std::lock_guard lock(mutex_);
  if (!device_) return;
  if (!open_) {
    open_ = device_->Open(kHidVendorId, kHidProductId);
    return;
  }
  const HidReport report = BuildHidReport(values);
  device_->Write(report);
}

bool HidSender::DropDevice() {
  const std::lock_guard lock(mutex_);
  if (!open_) return false;
  device_->Close();
  open_ = false;
  return true;
}

bool HidSender::HasDevice() const {
  const std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace quarnel
