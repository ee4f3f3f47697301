// SPDX-License-Identifier: GPL-3.0-or-later
// Which serial ports the machine has: the ttys of /sys/class/tty with a device behind them
// (on Windows SetupAPI's COM ports; the roots are then unused), each with the USB device it
// belongs to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/port_choice.h"

namespace quarnel {

// Every tty under sysfsRoot/class/tty that has a `device` link, sorted by name, as
// devRoot/NAME; legacy UART slots that the kernel reports as type 0 (no hardware) are left
// out. Nothing when the tty class cannot be read.
std::optional<std::vector<SerialPortInfo>> EnumerateSerialPorts(
    const std::filesystem::path& sysfsRoot, const std::filesystem::path& devRoot);

// The USB device a tty belongs to: the nearest parent of its `device` with idVendor and
// idProduct (the interface's parent for ttyACM, one more up for usb-serial's ttyUSB).
// Empty fields when the tty is not on USB. `path` is left empty.
SerialPortInfo UsbDeviceOfTty(const std::filesystem::path& sysfsRoot, const std::string& ttyName);

// The kernel name of the tty a port path leads to ("/tmp/disp" -> "/dev/pts/3" -> "3").
// On Windows the port's name: "\\.\com5" -> "COM5".
std::string TtyNameOfPort(const std::string& portPath);

// The same port reached through two names (an enumerated tty and a --port, a symlink; COM5
// and \\.\COM5) must be probed once: the second open would only find it held by
// ourselves. Equal for two names of one port.
std::string PortIdentity(const std::string& portPath);

}  // namespace quarnel
