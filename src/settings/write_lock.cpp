// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/write_lock.h"

#include <thread>

namespace quarnel {

std::filesystem::path WriteLock::LockPathFor(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  // Built from UTF-8 texts, so a name outside the ANSI code page survives on Windows.
  return folder / (u8"." + path.filename().u8string() + u8".lock");
}

WriteLock WriteLock::Acquire(const std::filesystem::path& path, std::string& problem,
                             std::chrono::milliseconds wait) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path(), ec);
  text::UniqueFd fd = OpenLockFile(LockPathFor(path));
  if (fd.get() < 0) return WriteLock(std::move(fd), true);

  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    switch (TryLock(fd)) {
      case Try::kHeld:
      // A file system without locks: nothing to serialise on, write as before.
      case Try::kNoLocks: return WriteLock(std::move(fd), true);
      case Try::kBusy: break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  problem = path.string() + ": another program kept it locked for writing; not saved";
  return WriteLock(text::UniqueFd(-1), false);
}

}  // namespace quarnel
