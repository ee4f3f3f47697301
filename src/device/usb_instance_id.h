// SPDX-License-Identifier: GPL-3.0-or-later
// The names Windows gives a USB device and its interfaces, read as text: the device
// instance id "USB\VID_2E3C&PID_5740\0123" that SetupAPI and the configuration manager
// give, and the interface name "\\?\USB#VID_2E3C&PID_5740#0123#{a5dcbf10-...}" that a
// device notice carries. The Windows port enumeration and notices use the instance id of
// the USB device as the device path a held port remembers, so a removal notice names the
// ports to close as a udev devpath does on Linux.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/usb_notice.h"

namespace quarnel {

// "vvvv:pppp" in lower case from the VID_ and PID_ fields of an instance id or an
// interface name (any case); empty when either is missing or not 1-4 hex digits.
std::string UsbIdOfInstance(std::string_view instanceId);

// The instance id an interface name belongs to: the prefix and the class GUID dropped,
// '#' turned back into '\', in upper case as Windows compares them. Empty when the name
// is not of a USB device ("\\?\USB#..." with at least the device and instance fields).
std::string InstanceOfInterface(std::string_view interfaceName);

// A notice for an interface that came or went: its name as Windows gave it, and the
// instance id it belongs to as the device path. Nothing for a name that is not a USB one.
std::optional<DeviceNotice> NoticeForInterface(DeviceNoticeKind kind,
                                               std::string_view interfaceName);

}  // namespace quarnel
