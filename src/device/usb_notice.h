// SPDX-License-Identifier: GPL-3.0-or-later
// USB devices coming and going, told in the interface-name form that the device rules match.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// One udev event as the monitor saw it. For a "tty" event the ids, serial and usbDevpath are
// those of the USB device the port belongs to.
struct UsbEvent {
  std::string action;      // "add", "remove", "bind", ...
  std::string subsystem;   // "usb" (a usb_device) or "tty"
  std::string usbDevpath;  // udev's devpath of the USB device, /devices/.../1-1.2
  std::string vendorId;    // hexadecimal as udev gives it ("2e3c"), any case, may be unpadded
  std::string productId;
  std::string serial;  // may be empty
};

enum class DeviceNoticeKind { kArrival, kRemoval };

struct DeviceNotice {
  DeviceNoticeKind kind = DeviceNoticeKind::kArrival;
  std::string interfaceName;  // \\?\USB#VID_2E3C&PID_5740#<serial or port>#{...}
  std::string usbDevpath;     // the USB device; its held serial ports remember it
};

enum class NoticeAction {
  kNone,
  kRescan,             // the serial display arrived: scan the ports again
  kDropHidDevice,      // the HID display left: close and forget its handle
  kCloseSerialDevice,  // the serial display left: close the ports of usbDevpath
};

struct UsbIds {
  std::string vendorId;
  std::string productId;
};

// The kernel's PRODUCT property of a USB device, "vendor/product/release" in unpadded hex.
std::optional<UsbIds> ParseUsbProductProperty(std::string_view product);

// "\\?\USB#VID_xxxx&PID_xxxx#<instance>#{a5dcbf10-6530-11d2-901f-00c04fb951ed}" with the ids
// in upper case. The instance is the serial number when it is one plain word, else the USB
// port path (the last part of usbDevpath). Empty when the ids are not 1-4 hex digits.
std::string InterfaceNameFor(const UsbEvent& event);

// Which events are notices: the removal of a USB device, and the arrival of a serial port on
// a USB device (its tty node exists by then, so a rescan can open it; the usb_device's own
// "add" comes before the port and is not a notice).
std::optional<DeviceNotice> NoticeFor(const UsbEvent& event);

// The device rules, for the models of display_models.h: an arrival naming a serial display
// rescans; a removal naming a HID display drops its handle, else one naming a serial
// display closes that device's ports.
// The ids count only after the name's first character, and case matters.
NoticeAction ClassifyNotice(const DeviceNotice& notice);

}  // namespace quarnel
