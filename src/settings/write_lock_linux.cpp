// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace quarnel {

WriteLock WriteLock::Acquire(const std::filesystem::path& path, std::string& problem,
                             std::chrono::milliseconds wait) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path(), ec);
  const std::filesystem::path lockPath = LockPathFor(path);
  // O_NOFOLLOW: a link planted in our place must not make us create or lock another file.
  text::UniqueFd fd(
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (fd.get() < 0) return WriteLock(std::move(fd), true);

  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return WriteLock(std::move(fd), true);
    if (errno != EWOULDBLOCK && errno != EINTR) {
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
