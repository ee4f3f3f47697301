// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's description, gathered once at start-up. All texts are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace quarnel {

struct HardwareInventory {
  std::string mainboardName;                  // last Mainboard device of the provider
  std::string processorName;                  // last Processor device
  std::string memoryText;                     // module name + " %d GB"/" %d MB" + " DDRn"
  std::string displayAdapterName;             // the first of displayAdapterNames, else the
                                              // last DisplayAdapter device of the provider
  std::string networkAdapterName;             // first non-loopback interface backed by a
                                              // device, by its database name
  std::string osVersionText;                  // os-release NAME, a tab, VERSION
  std::vector<std::string> diskNames;         // every Storage device with a sensor, in order
  std::vector<std::string> soundDeviceNames;  // per ALSA card, in card order: its device's
                                              // database name, else ALSA's long name
  // Every PCI display controller by its database name, the one driving the screen first.
  std::vector<std::string> displayAdapterNames;
};

}  // namespace quarnel
