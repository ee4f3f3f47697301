// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <utility>

#include "device/interface_watch_windows.h"
#include "device/sensor_device_monitor.h"

namespace quarnel {
namespace {

// GUID_DEVINTERFACE_DISPLAY_ADAPTER: a graphics adapter came or went (a driver installed
// or restarted, an external GPU plugged in).
constexpr GUID kDisplayAdapter = {
    0x5b45201d, 0xf2f2, 0x4f3b, {0x85, 0xbb, 0x30, 0xff, 0x1f, 0x95, 0x35, 0x99}};

class WindowsSensorDeviceMonitor final : public SensorDeviceMonitor {
 public:
  explicit WindowsSensorDeviceMonitor(std::unique_ptr<InterfaceWatch> watch)
      : watch_(std::move(watch)) {}

  WaitHandle Fd() const override { return watch_->Handle(); }

  bool ReadPending() override { return !watch_->TakePending().empty(); }

 private:
  std::unique_ptr<InterfaceWatch> watch_;
};

}  // namespace

std::unique_ptr<SensorDeviceMonitor> MakeSensorDeviceMonitor() {
  const GUID classes[] = {kDisplayAdapter};
  auto watch = InterfaceWatch::Open(classes);
  if (watch == nullptr) return nullptr;
  return std::make_unique<WindowsSensorDeviceMonitor>(std::move(watch));
}

}  // namespace quarnel
