// SPDX-License-Identifier: GPL-3.0-or-later
// What logind says about the machine and the user's session: about to sleep, woken, locked,
// unlocked; and the delay lock that holds a sleep back until the display is dark.
//
// Made for both kinds of event loop, like the USB notices: the daemon polls Fd() with its
// other descriptors, the window wraps it in a socket notifier; either calls ReadPending()
// when it is readable. Nothing here runs a thread of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/unique_fd.h"
#include "text/wait_handle.h"

namespace quarnel {

enum class LogindEvent {
  kGoingToSleep,
  kWoke,
  kLocked,
  kUnlocked,
  // logind answered AskSleepDelay (or did not in time): TakeSleepDelay hands the lock over.
  kSleepDelayAnswered,
  // logind came (back) onto the bus: locks taken before are void.
  kLogindStarted,
};

// Nothing here waits for logind: a logind that hangs or restarts holds no caller back. Every
// question is asked without waiting and answered as an event.
class LogindMonitor {
 public:
  virtual ~LogindMonitor() = default;

  // Readable (POLLIN; signalled on Windows) when events wait. Stays valid for the object's
  // life.
  virtual WaitHandle Fd() const = 0;

  // Every event that has arrived, oldest first; never blocks, empty when none wait. Events
  // that arrived during a call below are handed out here too, even though the descriptor
  // may not be readable for them. The session's lock state, once known, comes as kLocked or
  // kUnlocked.
  virtual std::vector<LogindEvent> ReadPending() = 0;

  // Asks for a delay lock on sleep: logind holds a sleep back (for at most its
  // InhibitDelayMaxSec) until the lock's descriptor is closed. kSleepDelayAnswered follows.
  virtual void AskSleepDelay() = 0;
  // The lock the last answer granted; an invalid descriptor and `problem` when it was refused
  // or not answered in time.
  virtual text::UniqueFd TakeSleepDelay(std::string& problem) = 0;

  // What went wrong since the last call that is worth a debug line ("" when nothing): the
  // session cannot be followed, for one.
  virtual std::string TakeProblem() { return {}; }
};

// logind on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set), and the user's session on it.
// Nothing, with `problem`, without libsystemd, a system bus or logind on it (containers,
// other init systems): the program then streams on as without one.
// On Windows the power manager's suspend and resume notices: sleep and wake only; the
// session's lock is not followed, and the sleep is held back by the notice itself.
std::unique_ptr<LogindMonitor> MakeLogindMonitor(std::string& problem);

}  // namespace quarnel
