// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end or steer both programs, received through a descriptor rather than a
// handler, so they are handled in the main loop like any other event. On Linux SIGINT,
// SIGTERM and SIGHUP through a signalfd; on Windows the console's control events (Ctrl+C,
// Ctrl+Break, the console closed, the user logging off, the machine shutting down) through
// an event object.
#pragma once

#include "text/wait_handle.h"

namespace quarnel {

// Blocks the program signals in the calling thread, so that every thread started later
// inherits the mask and a signal stays pending for the descriptor instead of killing the
// process before it is ready. Also ignores SIGPIPE: a write to a closed pipe or socket then
// fails with EPIPE, which the writer reports, instead of killing the program silently.
// Nothing on Windows, where a control handler is only installed by OpenSignalDescriptor.
void BlockProgramSignals();

// Gives the program signals back their default action (for one-shot commands that have no
// loop to receive them); a signal pending meanwhile is delivered at once.
void UnblockProgramSignals();

// A non-blocking, close-on-exec signalfd for the program signals (on Windows an event the
// control handler sets); kNoWaitHandle with errno set.
WaitHandle OpenSignalDescriptor();

// Closes what OpenSignalDescriptor opened; the program signals stay blocked.
void CloseSignalDescriptor(WaitHandle fd);

struct PendingSignals {
  bool end = false;     // SIGINT or SIGTERM; any console control event on Windows
  bool hangUp = false;  // SIGHUP
};

// Reads every signal pending on `fd`. An end request is reported with any hang-ups that
// came with it; the caller lets it win, and several hang-ups count as one.
PendingSignals DrainSignals(WaitHandle fd);

// The orderly end asked for is done (the display is dark). Windows ends a program whose
// console closes, or whose user logs off, as soon as its control handler returns; the
// handler waits for this, a few seconds at most. Nothing to do on Linux.
void EndHandled();

}  // namespace quarnel
