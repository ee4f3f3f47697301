// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <limits>
#include <vector>

#include "memory_info.h"
#include "smbios_memory.h"

namespace quarnel::provider {
namespace {

// The firmware's SMBIOS table, which Windows gives any user; the raw data starts after an
// eight-byte header (calling method, version, revision, length).
std::vector<std::byte> SmbiosTable() {
  // 'RSMB' as the provider signature Windows compares, most significant byte first.
  constexpr DWORD kRawSmbios = (DWORD{'R'} << 24) | (DWORD{'S'} << 16) | (DWORD{'M'} << 8) | 'B';
  const UINT size = ::GetSystemFirmwareTable(kRawSmbios, 0, nullptr, 0);
  if (size <= 8) return {};
  std::vector<std::byte> raw(size);
  if (::GetSystemFirmwareTable(kRawSmbios, 0, raw.data(), size) != size) return {};
  const std::size_t length =
      std::to_integer<std::size_t>(raw[4]) | (std::to_integer<std::size_t>(raw[5]) << 8) |
      (std::to_integer<std::size_t>(raw[6]) << 16) | (std::to_integer<std::size_t>(raw[7]) << 24);
  if (length > raw.size() - 8) return {};
  return std::vector<std::byte>(raw.begin() + 8,
                                raw.begin() + 8 + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

// The modules the firmware lists; where it lists none, the memory Windows manages.
MemoryInfo ReadMemoryInfo(const std::filesystem::path& /*root*/) {
  MemoryInfo info = ParseSmbiosMemory(SmbiosTable());
  if (info.sizeMb > 0) return info;
  info = MemoryInfo{};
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
