// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/write_lock.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <thread>

namespace quarnel {

WriteLock WriteLock::Acquire(const std::filesystem::path& path, std::string& problem,
                             std::chrono::milliseconds wait) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path(), ec);
  const std::filesystem::path lockPath = LockPathFor(path);
  // FILE_FLAG_OPEN_REPARSE_POINT: a link planted in our place must not make us create or
  // lock another file. Hidden, as the leading dot hides it elsewhere.
  const HANDLE handle =
      ::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return WriteLock(text::UniqueFd(-1), true);
  // Held as a C runtime descriptor, so that closing it (which closes the handle and so
  // drops the lock) is the same on every platform.
  text::UniqueFd fd(::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR));
  if (fd.get() < 0) {
    ::CloseHandle(handle);
    return WriteLock(text::UniqueFd(-1), true);
  }

  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED range{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &range) != 0) {
      return WriteLock(std::move(fd), true);
    }
    if (::GetLastError() != ERROR_LOCK_VIOLATION) {
      // A file system without locks: nothing to serialise on, write as before.
      return WriteLock(std::move(fd), true);
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  problem = path.string() + ": another program kept it locked for writing; not saved";
  return WriteLock(text::UniqueFd(-1), false);
}

}  // namespace quarnel
