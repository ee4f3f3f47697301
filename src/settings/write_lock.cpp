// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/write_lock.h"

namespace quarnel {

std::filesystem::path WriteLock::LockPathFor(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  // Built from UTF-8 texts, so a name outside the ANSI code page survives on Windows.
  return folder / (u8"." + path.filename().u8string() + u8".lock");
}

}  // namespace quarnel
