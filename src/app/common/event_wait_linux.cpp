// SPDX-License-Identifier: GPL-3.0-or-later
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "event_wait.h"

namespace quarnel {

// poll() is given one entry per handle in the same order, so ready[i] lines up with handles[i].
bool WaitForAny(std::span<const WaitHandle> handles,
                std::optional<std::chrono::milliseconds> timeout, std::span<bool> ready) {
  std::vector<pollfd> fds;
  fds.reserve(handles.size());
  for (const WaitHandle fd : handles) fds.push_back({fd, POLLIN, 0});
  // A negative timeout is raised to 0, so -5 ms polls once and returns at once; no timeout gives
  // -1, which makes poll wait with no limit.
  const int ms = timeout ? static_cast<int>(std::max<std::int64_t>(0, timeout->count())) : -1;
  const int got = poll(fds.data(), fds.size(), ms);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // After a timeout (got 0) or a failure (got -1) every entry is false; poll ignores an entry
    // with a negative descriptor, so it is never reported ready.
    ready[i] = got > 0 && fds[i].fd >= 0 && (fds[i].revents & POLLIN) != 0;
  }
  // A wait cut short by a signal counts as success with nothing ready, so the caller simply waits
  // again.
  return got >= 0 || errno == EINTR;
}

// The counter starts at 0; non-blocking, so a Lower with no raise pending returns at once instead
// of stalling the loop.
WakeFlag::WakeFlag() : handle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeFlag::~WakeFlag() {
  if (handle_ >= 0) close(handle_);
}

void WakeFlag::Raise() {
  const std::uint64_t one = 1;
  (void)!write(handle_, &one, sizeof one);
}

// Without EFD_SEMAPHORE one read returns the whole counter and sets it back to 0, so three raises
// are all taken by one Lower.
void WakeFlag::Lower() {
  std::uint64_t count = 0;
  (void)!read(handle_, &count, sizeof count);
}

}  // namespace quarnel
