// SPDX-License-Identifier: GPL-3.0-or-later
// Watches sensor chips and graphics devices come and go (a driver reloaded, a GPU reset, a
// USB fan controller plugged in), so the sensors can be looked for again: the provider
// finds them once, when it is created.
//
// Like the USB notices, made for both kinds of event loop: the daemon polls Fd() with its
// other descriptors, the window program wraps it in a socket notifier. No thread of its own.
#pragma once

#include <memory>
#include <string_view>

#include "text/wait_handle.h"

namespace quarnel {

class SensorDeviceMonitor {
 public:
  virtual ~SensorDeviceMonitor() = default;

  // Readable (POLLIN; signalled on Windows) when events wait. Stays valid for the object's
  // life.
  virtual WaitHandle Fd() const = 0;

  // Reads every waiting event; true when one of them added or removed a sensor chip or a
  // graphics device. Never blocks.
  virtual bool ReadPending() = 0;
};

// True for the events after which the sensors are looked for again: a hwmon chip or a drm
// device added or removed. Other actions ("change" on every monitor plugged into a GPU,
// "bind", "move") leave the sensors as they are.
bool IsSensorDeviceChange(std::string_view subsystem, std::string_view action);

// A monitor on udev's hwmon and drm events (on Windows the configuration manager's notices
// of display adapters), or nothing when they cannot be reached (a container without udev):
// the sensors are then looked for again only when asked.
std::unique_ptr<SensorDeviceMonitor> MakeSensorDeviceMonitor();

}  // namespace quarnel
