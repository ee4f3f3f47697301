// SPDX-License-Identifier: GPL-3.0-or-later
// Which serial ports the scan may write its probe into. Only the display's own ports are
// probed unasked: an adapter, a modem, a microcontroller or a console must never receive a
// byte, nor have its line settings or its pending input touched.
#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// A serial port as the machine describes it.
struct SerialPortInfo {
  std::string path;        // the device node, /dev/ttyACM0
  std::string usbDevpath;  // the USB device's devpath (/devices/.../1-2); empty off USB
  std::string usbId;       // "vvvv:pppp" from its idVendor and idProduct; empty off USB
};

struct PortChoice {
  bool probe = false;
  std::string reason;  // why a port is left alone: "not the display: 0403:6001"
};

// Probe the ports of the serial display models (display_models.h); every port when `probeAll`; a
// port the user named always.
PortChoice ChoosePort(const SerialPortInfo& port, bool probeAll, bool named);

// "vvvv:pppp" in lower case out of the two sysfs attributes (blanks around them dropped);
// empty when either is not a hexadecimal number of one to four digits.
std::string UsbIdText(std::string_view vendorId, std::string_view productId);

}  // namespace quarnel
