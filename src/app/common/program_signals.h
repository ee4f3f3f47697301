// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end or steer both programs, received through a descriptor rather than a
// handler, so they are handled in the main loop like any other event.
#pragma once

#include <signal.h>

namespace quarnel {

// SIGINT, SIGTERM and SIGHUP.
sigset_t ProgramSignals();

// Blocks the program signals in the calling thread, so that every thread started later
// inherits the mask and a signal stays pending for the descriptor instead of killing the
// process before it is ready. Also ignores SIGPIPE: a write to a closed pipe or socket then
// fails with EPIPE, which the writer reports, instead of killing the program silently.
void BlockProgramSignals();

// Gives the program signals back their default action (for one-shot commands that have no
// loop to receive them); a signal pending meanwhile is delivered at once.
void UnblockProgramSignals();

// A non-blocking, close-on-exec signalfd for the program signals; -1 with errno set.
int OpenSignalDescriptor();

struct PendingSignals {
  bool end = false;     // SIGINT or SIGTERM
  bool hangUp = false;  // SIGHUP
};

// Reads every signal pending on `fd`. An end request is reported with any hang-ups that
// came with it; the caller lets it win, and several hang-ups count as one.
PendingSignals DrainSignals(int fd);

}  // namespace quarnel
