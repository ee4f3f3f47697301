// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <filesystem>
#include <vector>

#include "hardware/provider_location.h"

namespace quarnel {

std::string ExecutableFolder() {
  // Long paths (beyond MAX_PATH) come back truncated: grow until the name fits.
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the name was truncated; the buffer then doubles
    // (260, 520, 1040 and so on) until it is capped at 32768.
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    if (name.size() >= 32768) return {};
    name.resize(name.size() * 2);
  }
  const std::filesystem::path exe(std::wstring(name.begin(), name.end()));
  if (!exe.has_parent_path()) return {};
  // generic_u8string uses '/' separators, so the folder has the same form as on Linux; its UTF-8
  // bytes are copied into a std::string one by one.
  const std::u8string folder = exe.parent_path().generic_u8string();
  std::string text(folder.begin(), folder.end());
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// Everything is installed beside the executable, so both lookups in LoadInstalledSdk search the
// same folder.
std::string ProviderInstallFolder() { return ExecutableFolder(); }

}  // namespace quarnel
