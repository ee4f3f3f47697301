// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/write_lock.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace quarnel {

text::UniqueFd WriteLock::OpenLockFile(const std::filesystem::path& lockPath) {
  // FILE_FLAG_OPEN_REPARSE_POINT: a link planted in our place must not make us create or
  // lock another file. Hidden, as the leading dot hides it elsewhere.
  const HANDLE handle =
      ::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return text::UniqueFd(-1);
  // Held as a C runtime descriptor, so that closing it (which closes the handle and so
  // drops the lock) is the same on every platform.
  text::UniqueFd fd(::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR));
  if (fd.get() < 0) ::CloseHandle(handle);
  return fd;
}

WriteLock::Try WriteLock::TryLock(const text::UniqueFd& fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get()));
  OVERLAPPED range{};
  if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range) !=
      0) {
    return Try::kHeld;
  }
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? Try::kBusy : Try::kNoLocks;
}

}  // namespace quarnel
