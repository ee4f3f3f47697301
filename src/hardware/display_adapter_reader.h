// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's graphics adapters, named as `lspci` names them.
#pragma once

#include <string>
#include <vector>

namespace quarnel {

class DeviceDatabase;

// Every display controller on <root>/sys/bus/pci/devices (PCI class 0x03: VGA, 3D and other
// display controllers), the one that drives the screen first (its `boot_vga` reads 1: on a
// hybrid laptop the integrated GPU, not the discrete one that may sleep), the others in bus
// order. Each is named from the hardware database, else by its driver and slot ("nvidia
// 0000:0a:00.0"), else by its slot. Empty when the machine has no PCI display controller.
std::vector<std::string> ReadDisplayAdapterNames(const std::string& root = "/");
std::vector<std::string> ReadDisplayAdapterNames(const std::string& root, DeviceDatabase& database);

}  // namespace quarnel
