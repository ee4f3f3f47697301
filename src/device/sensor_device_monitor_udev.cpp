// SPDX-License-Identifier: GPL-3.0-or-later
#include <libudev.h>

#include <utility>

#include "device/sensor_device_monitor.h"
#include "device/udev_event_socket.h"

namespace quarnel {
namespace {

// A null property becomes empty text, which IsSensorDeviceChange never accepts.
std::string_view Text(const char* value) {
  return value != nullptr ? std::string_view(value) : std::string_view();
}

class UdevSensorDeviceMonitor final : public SensorDeviceMonitor {
 public:
  explicit UdevSensorDeviceMonitor(std::unique_ptr<UdevEventSocket> socket)
      : socket_(std::move(socket)) {}

  int Fd() const override { return socket_->Fd(); }

  bool ReadPending() override {
    bool changed = false;
    // Once any event matches, changed stays true while the remaining events are still handed to
    // the callback.
    socket_->ReadPending([&changed](udev_device* device) {
      changed |= IsSensorDeviceChange(Text(udev_device_get_subsystem(device)),
                                      Text(udev_device_get_action(device)));
    });
    return changed;
  }

 private:
  std::unique_ptr<UdevEventSocket> socket_;
};

}  // namespace

bool IsSensorDeviceChange(std::string_view subsystem, std::string_view action) {
  // Example: drm with "change" (a monitor plugged into a GPU) gives false; hwmon with "remove"
  // gives true.
  return (subsystem == "hwmon" || subsystem == "drm") && (action == "add" || action == "remove");
}

std::unique_ptr<SensorDeviceMonitor> MakeSensorDeviceMonitor() {
  auto socket = UdevEventSocket::Open();
  // Without a udev event socket there is no monitor at all.
  if (!socket) return nullptr;
  return std::make_unique<UdevSensorDeviceMonitor>(std::move(socket));
}

}  // namespace quarnel
