// SPDX-License-Identifier: GPL-3.0-or-later
// Watches USB devices come and go and hands out the notices that the device rules act on.
//
// Made for both kinds of event loop: the daemon polls Fd() with its other descriptors, the
// tray application wraps it in a socket notifier; either calls ReadPending() when it is
// readable. Nothing here runs a thread of its own.
#pragma once

#include <memory>
#include <vector>

#include "device/usb_notice.h"
#include "text/wait_handle.h"

namespace quarnel {

class UsbNoticeMonitor {
 public:
  virtual ~UsbNoticeMonitor() = default;

  // Readable (POLLIN; signalled on Windows) when events wait. Stays valid for the object's
  // life.
  virtual WaitHandle Fd() const = 0;

  // Every notice that has arrived, oldest first; never blocks, empty when none wait.
  virtual std::vector<DeviceNotice> ReadPending() = 0;
};

// A monitor on udev's USB device and serial-port events (on Windows the configuration
// manager's notices of USB devices and serial ports), or nothing when they cannot be
// reached (a container without udev): the program then goes on without notices.
std::unique_ptr<UsbNoticeMonitor> MakeUsbNoticeMonitor();

}  // namespace quarnel
