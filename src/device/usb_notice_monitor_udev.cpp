#include <libudev.h>

#include <optional>
#include <string>

#include "device/usb_notice_monitor.h"

namespace quarnel {
namespace {

std::string Text(const char* value) {
  return value != nullptr ? std::string(value) : std::string();
}

// Properties come from the event (and udev's database) and survive the removal; attributes
// are read from sysfs and exist only while the device does.
std::optional<UsbEvent> EventFrom(udev_device* device) {
  UsbEvent event;
  event.action = Text(udev_device_get_action(device));
  event.subsystem = Text(udev_device_get_subsystem(device));
  if (event.subsystem == "usb" && Text(udev_device_get_devtype(device)) != "usb_device") {
    return std::nullopt;
  }
  if (event.subsystem != "usb" && event.subsystem != "tty") return std::nullopt;
  udev_device* usb = device;
  if (event.subsystem == "tty") {
    usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (usb == nullptr) return std::nullopt;
  }
  const bool present = event.action != "remove";
  event.usbDevpath = Text(udev_device_get_devpath(usb));
  event.vendorId = Text(udev_device_get_property_value(usb, "ID_VENDOR_ID"));
  event.productId = Text(udev_device_get_property_value(usb, "ID_MODEL_ID"));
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
  UdevNoticeMonitor(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
  UdevNoticeMonitor(const UdevNoticeMonitor&) = delete;
  UdevNoticeMonitor& operator=(const UdevNoticeMonitor&) = delete;
  ~UdevNoticeMonitor() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }

  int Fd() const override { return udev_monitor_get_fd(monitor_); }

  std::vector<DeviceNotice> ReadPending() override {
    std::vector<DeviceNotice> notices;
    // The socket is non-blocking: receiving returns null once the queue is empty.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      if (const auto event = EventFrom(device)) {
        if (auto notice = NoticeFor(*event)) notices.push_back(std::move(*notice));
      }
      udev_device_unref(device);
    }
    return notices;
  }

 private:
  udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<UsbNoticeMonitor> MakeUdevNoticeMonitor() {
  udev* context = udev_new();
  if (context == nullptr) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  // Events are sorted here (EventFrom) rather than by libudev's socket filter: the filter
  // matches hashes in each message's header, which the USB emulation our hot-plug tests run
  // under (umockdev) does not fill in so that they match, and a machine sees few enough
  // device events that reading the others costs nothing.
  if (monitor == nullptr || udev_monitor_enable_receiving(monitor) < 0 ||
      udev_monitor_get_fd(monitor) < 0) {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevNoticeMonitor>(context, monitor);
}

}  // namespace quarnel
