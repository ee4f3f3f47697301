// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace quarnel {

text::UniqueFd WriteLock::OpenLockFile(const std::filesystem::path& lockPath) {
  // O_NOFOLLOW: a link planted in our place must not make us create or lock another file.
  return text::UniqueFd(
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
}

WriteLock::Try WriteLock::TryLock(const text::UniqueFd& fd) {
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return Try::kHeld;
  return errno == EWOULDBLOCK || errno == EINTR ? Try::kBusy : Try::kNoLocks;
}

}  // namespace quarnel
