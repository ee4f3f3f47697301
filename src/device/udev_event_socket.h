// SPDX-License-Identifier: GPL-3.0-or-later
// udev's event socket, shared by the watches on devices (USB displays, sensor chips): the
// library context and its monitor, opened and released together.
#pragma once

#include <functional>
#include <memory>

struct udev;
struct udev_device;
struct udev_monitor;

namespace quarnel {

class UdevEventSocket {
 public:
  // The socket on udev's events (after udev has processed them), or nothing when udev
  // cannot be reached (a container without udev).
  static std::unique_ptr<UdevEventSocket> Open();
  ~UdevEventSocket();
  UdevEventSocket(const UdevEventSocket&) = delete;
  UdevEventSocket& operator=(const UdevEventSocket&) = delete;

  // Readable (POLLIN) when events wait. Stays valid for the object's life.
  int Fd() const;
  // Hands every waiting event's device to `each`, oldest first; never blocks. The device is
  // released after the call.
  void ReadPending(const std::function<void(udev_device*)>& each);

 private:
  UdevEventSocket(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}

  udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace quarnel
