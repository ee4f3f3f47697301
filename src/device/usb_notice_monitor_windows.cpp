// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <utility>

#include "device/interface_watch_windows.h"
#include "device/usb_instance_id.h"
#include "device/usb_notice_monitor.h"

namespace quarnel {
namespace {

// GUID_DEVINTERFACE_USB_DEVICE: a USB device came or went (the display, serial or HID).
constexpr GUID kUsbDevice = {
    0xa5dcbf10, 0x6530, 0x11d2, {0x90, 0x1f, 0x00, 0xc0, 0x4f, 0xb9, 0x51, 0xed}};
// GUID_DEVINTERFACE_COMPORT: a serial port came, so it can be opened now.
constexpr GUID kComPort = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

class WindowsNoticeMonitor final : public UsbNoticeMonitor {
 public:
  explicit WindowsNoticeMonitor(std::unique_ptr<InterfaceWatch> watch) : watch_(std::move(watch)) {}

  WaitHandle Fd() const override { return watch_->Handle(); }

  // As on Linux: the removal of a USB device, and the arrival of a serial port (the USB
  // device's own arrival comes before its port can be opened and is not a notice).
  std::vector<DeviceNotice> ReadPending() override {
    std::vector<DeviceNotice> notices;
    for (const InterfaceChange& change : watch_->TakePending()) {
      const bool usb = IsEqualGUID(change.interfaceClass, kUsbDevice);
      if (change.arrived == usb) continue;
      const auto kind = change.arrived ? DeviceNoticeKind::kArrival : DeviceNoticeKind::kRemoval;
      if (auto notice = NoticeForInterface(kind, change.name))
        notices.push_back(std::move(*notice));
    }
    return notices;
  }

 private:
  std::unique_ptr<InterfaceWatch> watch_;
};

}  // namespace

std::unique_ptr<UsbNoticeMonitor> MakeUsbNoticeMonitor() {
  const GUID classes[] = {kUsbDevice, kComPort};
  auto watch = InterfaceWatch::Open(classes);
  if (watch == nullptr) return nullptr;
  return std::make_unique<WindowsNoticeMonitor>(std::move(watch));
}

}  // namespace quarnel
