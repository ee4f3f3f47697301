// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop's wait on its sources of events (signals, device notices, the settings
// file, sleep), and a flag another thread raises to wake it. poll() on Linux,
// WaitForMultipleObjects on Windows.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "text/wait_handle.h"

namespace quarnel {

// Waits until at least one of `handles` is ready or `timeout` has passed (for ever without
// one), then sets ready[i] for every handle that is ready now; kNoWaitHandle entries are
// never ready. `ready` has the size of `handles`. False when the wait itself failed.
bool WaitForAny(std::span<const WaitHandle> handles,
                std::optional<std::chrono::milliseconds> timeout, std::span<bool> ready);

// Raised from any thread; stays ready until the owner lowers it.
class WakeFlag {
 public:
  WakeFlag();
  ~WakeFlag();
  WakeFlag(const WakeFlag&) = delete;
  WakeFlag& operator=(const WakeFlag&) = delete;

  // kNoWaitHandle when the system gave no object for it.
  WaitHandle Handle() const { return handle_; }
  void Raise();
  // Ready no longer, until the next Raise; raises that came before are all taken.
  void Lower();

 private:
  WaitHandle handle_;
};

}  // namespace quarnel
