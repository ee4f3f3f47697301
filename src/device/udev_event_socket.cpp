// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/udev_event_socket.h"

#include <libudev.h>

namespace quarnel {

std::unique_ptr<UdevEventSocket> UdevEventSocket::Open() {
  udev* context = udev_new();
  if (context == nullptr) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  // Events are sorted by the watches after receiving rather than by libudev's socket filter:
  // the filter matches hashes in each message's header, which the USB emulation our hot-plug
  // tests run under (umockdev) does not fill in so that they match, and a machine sees few
  // enough device events that reading the others costs nothing.
  if (monitor == nullptr || udev_monitor_enable_receiving(monitor) < 0 ||
      udev_monitor_get_fd(monitor) < 0) {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::unique_ptr<UdevEventSocket>(new UdevEventSocket(context, monitor));
}

UdevEventSocket::~UdevEventSocket() {
  udev_monitor_unref(monitor_);
  udev_unref(udev_);
}

int UdevEventSocket::Fd() const { return udev_monitor_get_fd(monitor_); }

void UdevEventSocket::ReadPending(const std::function<void(udev_device*)>& each) {
  // The socket is non-blocking: receiving returns null once the queue is empty.
  while (udev_device* device = udev_monitor_receive_device(monitor_)) {
    each(device);
    udev_device_unref(device);
  }
}

}  // namespace quarnel
