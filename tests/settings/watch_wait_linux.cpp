// SPDX-License-Identifier: GPL-3.0-or-later
#include <poll.h>

#include "watch_wait.h"

namespace quarnel {

bool WaitUntilReady(const SettingsWatch& watch, std::chrono::milliseconds timeout) {
  // Readiness means POLLIN on the watch's descriptor. Poll gives 0 on timeout and -1 on error, and
  // both count as not ready.
  pollfd ready{watch.Fd(), POLLIN, 0};
  return ::poll(&ready, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace quarnel
