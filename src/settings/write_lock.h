// SPDX-License-Identifier: GPL-3.0-or-later
// The advisory lock that serialises read-modify-write of one file among cooperating
// writers (both programs, any number of instances), so no writer undoes another's change.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "text/unique_fd.h"

namespace quarnel {

class WriteLock {
 public:
  // How long a writer waits for another before giving up: far longer than any settings
  // write takes, short enough that a hung holder never freezes the window for long.
  static constexpr std::chrono::milliseconds kDefaultWait{2000};

  // Takes the lock on ".NAME.lock" beside `path` (the name as given, not through links:
  // every writer names the file the same way, and a link's target folder may not be ours).
  // When the lock file cannot be made (read-only folder) the writer goes on without it,
  // since its write fails there anyway and says why; only a lock held too long by another
  // writer is refused, with `problem` saying so.
  static WriteLock Acquire(const std::filesystem::path& path, std::string& problem,
                           std::chrono::milliseconds wait = kDefaultWait);

  WriteLock(WriteLock&& other) noexcept
      : fd_(std::move(other.fd_)), held_(std::exchange(other.held_, false)) {}
  WriteLock& operator=(WriteLock&&) = delete;
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

  // False only when another writer held the lock for the whole wait.
  bool ok() const { return held_; }

  static std::filesystem::path LockPathFor(const std::filesystem::path& path);

 private:
  // Closing the descriptor drops the lock (flock on Linux, LockFileEx on Windows, where the
  // descriptor is the C runtime's over the file's handle); the lock file stays for the next
  // writer, which is harmless.
  WriteLock(text::UniqueFd fd, bool held) : fd_(std::move(fd)), held_(held) {}
  // The platform's part: the lock file opened without following a link planted in its place
  // (a negative descriptor when it cannot be opened), and one try at locking it.
  enum class Try { kHeld, kBusy, kNoLocks };
  static text::UniqueFd OpenLockFile(const std::filesystem::path& lockPath);
  static Try TryLock(const text::UniqueFd& fd);
  text::UniqueFd fd_;
  bool held_ = false;
};

}  // namespace quarnel
