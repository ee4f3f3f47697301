// SPDX-License-Identifier: GPL-3.0-or-later
// The display goes dark while the machine sleeps and, when the user asks for it, while the
// session is locked; it comes back afterwards. A delay lock held while streaming gives the
// all-off frame time to go out before the machine sleeps.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "device/logind_monitor.h"
#include "text/unique_fd.h"

namespace quarnel {

// Threads: the owner's only (the UI thread, quarneld's main thread).
class LogindWatch {
 public:
  struct Actions {
    // The worker stops and the all-off frame goes out.
    std::function<void()> darken;
    // The ports are scanned again and the worker starts.
    std::function<void()> resume;
  };

  LogindWatch(std::unique_ptr<LogindMonitor> monitor, bool blankWhenLocked, Actions actions,
              std::function<void(const std::string&)> debugLog);

  int Fd() const { return monitor_->Fd(); }

  // Streaming began: the sleep lock is asked for, and a session known to be locked already
  // (with blanking asked for) darkens the display at once; one that turns out locked later
  // darkens it then.
  void Start();
  // Acts on every event waiting.
  void Read();
  // Streaming ended for good: the lock goes, and later events change nothing.
  void Stop();
  // BLANK_WHEN_LOCKED changed in the settings file: a locked session darkens or resumes now.
  void SetBlankWhenLocked(bool on);

  bool Dark() const { return asleep_ || (blankWhenLocked_ && locked_); }
  bool HoldsSleepLock() const { return sleepLock_.get() >= 0; }

 private:
  void Handle(LogindEvent event);
  // Asks logind for the sleep lock unless it is held or asked for already.
  void AskSleepLock();
  void TakeAnsweredLock();

  std::unique_ptr<LogindMonitor> monitor_;
  bool blankWhenLocked_;
  Actions actions_;
  std::function<void(const std::string&)> debugLog_;
  text::UniqueFd sleepLock_{-1};
  bool asked_ = false;
  bool running_ = false;
  bool asleep_ = false;
  bool locked_ = false;
};

}  // namespace quarnel
