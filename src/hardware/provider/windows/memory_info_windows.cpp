// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <limits>

#include "memory_info.h"

namespace quarnel::provider {

MemoryInfo ReadMemoryInfo(const std::filesystem::path& /*root*/) {
  MemoryInfo info;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (::GlobalMemoryStatusEx(&status) && status.ullTotalPhys > 0) {
    const std::uint64_t mb = status.ullTotalPhys / (1024 * 1024);
    info.sizeMb = mb > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                      ? -1
                      : static_cast<int>(mb);
  }
  return info;
}

}  // namespace quarnel::provider
