// SPDX-License-Identifier: GPL-3.0-or-later
// What logind says about the machine and the user's session: about to sleep, woken, locked,
// unlocked; and the delay lock that holds a sleep back until the display is dark.
//
// Made for both kinds of event loop, like the USB notices: the daemon polls Fd() with its
// other descriptors, the window wraps it in a socket notifier; either calls ReadPending()
// when it is readable. Nothing here runs a thread of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/unique_fd.h"
#include "text/wait_handle.h"

namespace quarnel {

enum class LogindEvent { kGoingToSleep, kWoke, kLocked, kUnlocked };

class LogindMonitor {
 public:
  virtual ~LogindMonitor() = default;

  // Readable (POLLIN; signalled on Windows) when events wait. Stays valid for the object's
  // life.
  virtual WaitHandle Fd() const = 0;

  // Every event that has arrived, oldest first; never blocks, empty when none wait. Events
  // that arrived during a call below are handed out here too, even though the descriptor
  // may not be readable for them.
  virtual std::vector<LogindEvent> ReadPending() = 0;

  // A delay lock on sleep: logind holds the sleep back (for at most its InhibitDelayMaxSec)
  // until the descriptor is closed. An invalid descriptor and `problem` when refused.
  virtual text::UniqueFd TakeSleepDelay(std::string& problem) = 0;

  // Whether the user's session is locked now; nothing when no session is known.
  virtual std::optional<bool> SessionLocked() = 0;
};

// logind on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set), and the user's session on it.
// Nothing, with `problem`, without a system bus or without logind on it
// (containers, other init systems): the program then streams on as without one. A monitor
// that cannot follow the session comes with `problem` set too.
// On Windows the power manager's suspend and resume notices: sleep and wake only; the
// session's lock is not followed, and the sleep is held back by the notice itself.
std::unique_ptr<LogindMonitor> MakeLogindMonitor(std::string& problem);

}  // namespace quarnel
