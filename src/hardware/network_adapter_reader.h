// The machine's network adapter: the first real network interface.
#pragma once

#include <string>

namespace quarnel {

// The hardware name of the first interface (by interface index) under <root>/sys/class/net
// that is not the loopback and has a device behind it: udev's ID_MODEL_FROM_DATABASE for
// the interface, else for its PCI or USB device, else the interface name itself. Empty
// when there is no such interface.
std::string ReadNetworkAdapterName(const std::string& root = "/");

}  // namespace quarnel
