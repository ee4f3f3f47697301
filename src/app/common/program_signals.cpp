// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace quarnel {

// The same three signals are blocked, unblocked and read through the descriptor, so no signal can
// be blocked without the descriptor seeing it.
sigset_t ProgramSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

void BlockProgramSignals() {
  const sigset_t signals = ProgramSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Ignoring is a process-wide disposition, unlike the per-thread mask set just above.
  signal(SIGPIPE, SIG_IGN);
}

void UnblockProgramSignals() {
  const sigset_t signals = ProgramSignals();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

int OpenSignalDescriptor() {
  const sigset_t signals = ProgramSignals();
  // The descriptor only receives signals that are blocked; unblocked ones keep their default
  // action and never reach it.
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

PendingSignals DrainSignals(int fd) {
  PendingSignals pending;
  signalfd_siginfo info{};
  for (;;) {
    const ssize_t got = read(fd, &info, sizeof info);
    // A read interrupted by a signal is tried again.
    if (got < 0 && errno == EINTR) continue;
    // A short read, or an empty queue (EAGAIN on the non-blocking descriptor), ends the loop.
    if (got != static_cast<ssize_t>(sizeof info)) break;
    if (info.ssi_signo == SIGHUP) {
      pending.hangUp = true;
    } else {
      // Any signal other than SIGHUP in the set is an end request.
      pending.end = true;
    }
  }
  return pending;
}

}  // namespace quarnel
