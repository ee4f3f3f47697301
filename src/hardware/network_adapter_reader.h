// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's network adapter: the first real network interface.
#pragma once

#include <string>

namespace quarnel {

class DeviceDatabase;

// The hardware name of the first interface (by interface index) under <root>/sys/class/net
// that is not the loopback and has a device behind it: its hardware-database name as
// `lspci` or `lsusb` shows it ("Intel Corporation Ethernet Controller I225-V"), from udev's
// record of the interface, else of its PCI or USB device, else from the PCI id list; else
// the interface name itself. Empty when there is no such interface.
std::string ReadNetworkAdapterName(const std::string& root = "/");
std::string ReadNetworkAdapterName(const std::string& root, DeviceDatabase& database);

}  // namespace quarnel
