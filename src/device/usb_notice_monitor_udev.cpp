// SPDX-License-Identifier: GPL-3.0-or-later
#include <libudev.h>

#include <optional>
#include <string>
#include <utility>

#include "device/udev_event_socket.h"
#include "device/usb_notice_monitor.h"

namespace quarnel {
namespace {

std::string Text(const char* value) {
  // A null value from libudev becomes an empty string, so a missing property or attribute reads as
  // "".
  return value != nullptr ? std::string(value) : std::string();
}

// Properties come from the event (and udev's database) and survive the removal; attributes
// are read from sysfs and exist only while the device does.
std::optional<UsbEvent> EventFrom(udev_device* device) {
  UsbEvent event;
  event.action = Text(udev_device_get_action(device));
  event.subsystem = Text(udev_device_get_subsystem(device));
  // Only whole USB devices count; usb_interface events of the same device are skipped, so one
  // device gives one notice.
  if (event.subsystem == "usb" && Text(udev_device_get_devtype(device)) != "usb_device") {
    return std::nullopt;
  }
  if (event.subsystem != "usb" && event.subsystem != "tty") return std::nullopt;
  udev_device* usb = device;
  if (event.subsystem == "tty") {
    // The parent is owned by the tty device and is not released here. A port with no USB device
    // above it gives no event.
    usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (usb == nullptr) return std::nullopt;
  }
  // On removal the sysfs attributes are gone, so they are read only while the device is present;
  // the properties carried by the event are tried first.
  const bool present = event.action != "remove";
  event.usbDevpath = Text(udev_device_get_devpath(usb));
  event.vendorId = Text(udev_device_get_property_value(usb, "ID_VENDOR_ID"));
  event.productId = Text(udev_device_get_property_value(usb, "ID_MODEL_ID"));
  // Ids come from ID_VENDOR_ID and ID_MODEL_ID, then from PRODUCT, then from sysfs. A removed
  // device whose event carries neither keeps empty ids.
  if (event.vendorId.empty() || event.productId.empty()) {
    if (auto ids = ParseUsbProductProperty(Text(udev_device_get_property_value(usb, "PRODUCT")))) {
      event.vendorId = ids->vendorId;
      event.productId = ids->productId;
    } else if (present) {
      event.vendorId = Text(udev_device_get_sysattr_value(usb, "idVendor"));
      event.productId = Text(udev_device_get_sysattr_value(usb, "idProduct"));
    }
  }
  event.serial = Text(udev_device_get_property_value(usb, "ID_SERIAL_SHORT"));
  if (event.serial.empty() && present)
    event.serial = Text(udev_device_get_sysattr_value(usb, "serial"));
  return event;
}

class UdevNoticeMonitor final : public UsbNoticeMonitor {
 public:
  explicit UdevNoticeMonitor(std::unique_ptr<UdevEventSocket> socket)
      : socket_(std::move(socket)) {}

  int Fd() const override { return socket_->Fd(); }

  std::vector<DeviceNotice> ReadPending() override {
    std::vector<DeviceNotice> notices;
    // Everything EventFrom needs is copied into std::string while the device is still held,
    // because ReadPending releases each device once this callback returns.
    socket_->ReadPending([&notices](udev_device* device) {
      if (const auto event = EventFrom(device)) {
        if (auto notice = NoticeFor(*event)) notices.push_back(std::move(*notice));
      }
    });
    return notices;
  }

 private:
  std::unique_ptr<UdevEventSocket> socket_;
};

}  // namespace

// Without udev, the result is null and callers go on without notices.
std::unique_ptr<UsbNoticeMonitor> MakeUsbNoticeMonitor() {
  auto socket = UdevEventSocket::Open();
  if (!socket) return nullptr;
  return std::make_unique<UdevNoticeMonitor>(std::move(socket));
}

}  // namespace quarnel
