// SPDX-License-Identifier: GPL-3.0-or-later
// Installed memory: size, type and part numbers from udev's record of the DMI device
// (its MEMORY_DEVICE_* properties come from the SMBIOS table, read by udev as root, so the
// provider needs no privilege), else the size from /proc/meminfo.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quarnel::provider {

struct MemoryInfo {
  int sizeMb = -1;  // -1 when unknown
  int type = 0;     // sdk::kMemoryDdr3/Ddr4/Ddr5, 0 for any other or unknown type
  std::vector<std::string> partNumbers;  // of the fitted modules, in slot order
};

MemoryInfo ReadMemoryInfo(const std::filesystem::path& root);

}  // namespace quarnel::provider
