#include <libudev.h>

#include "hardware/sensor_device_monitor.h"

namespace quarnel {
namespace {

std::string_view Text(const char* value) {
  return value != nullptr ? std::string_view(value) : std::string_view();
}

class UdevSensorDeviceMonitor final : public SensorDeviceMonitor {
 public:
  UdevSensorDeviceMonitor(udev* context, udev_monitor* monitor)
      : udev_(context), monitor_(monitor) {}
  UdevSensorDeviceMonitor(const UdevSensorDeviceMonitor&) = delete;
  UdevSensorDeviceMonitor& operator=(const UdevSensorDeviceMonitor&) = delete;
  ~UdevSensorDeviceMonitor() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }

  int Fd() const override { return udev_monitor_get_fd(monitor_); }

  bool ReadPending() override {
    bool changed = false;
    // The socket is non-blocking: receiving returns null once the queue is empty.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      changed |= IsSensorDeviceChange(Text(udev_device_get_subsystem(device)),
                                      Text(udev_device_get_action(device)));
      udev_device_unref(device);
    }
    return changed;
  }

 private:
  udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace

bool IsSensorDeviceChange(std::string_view subsystem, std::string_view action) {
  return (subsystem == "hwmon" || subsystem == "drm") && (action == "add" || action == "remove");
}

std::unique_ptr<SensorDeviceMonitor> MakeUdevSensorDeviceMonitor() {
  udev* context = udev_new();
  if (context == nullptr) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  // As with the USB notices, events are sorted after receiving (IsSensorDeviceChange) rather
  // than by libudev's socket filter, whose header hashes the device emulation of the tests
  // (umockdev) does not fill in so that they match.
  if (monitor == nullptr || udev_monitor_enable_receiving(monitor) < 0 ||
      udev_monitor_get_fd(monitor) < 0) {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevSensorDeviceMonitor>(context, monitor);
}

}  // namespace quarnel
