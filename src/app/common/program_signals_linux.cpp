// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace quarnel {

namespace {

// Kept to this file; every function below builds its set here, so the mask and the descriptor
// cover the same signals.
sigset_t ProgramSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

}  // namespace

void BlockProgramSignals() {
  const sigset_t signals = ProgramSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // The disposition is process-wide, so it holds in every thread, whatever its mask.
  signal(SIGPIPE, SIG_IGN);
}

void UnblockProgramSignals() {
  const sigset_t signals = ProgramSignals();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

WaitHandle OpenSignalDescriptor() {
  const sigset_t signals = ProgramSignals();
  // Non-blocking, so DrainSignals can read until the queue is empty instead of waiting for the
  // next signal.
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

void CloseSignalDescriptor(WaitHandle fd) {
  // A negative value from a failed open is not passed to close.
  if (fd >= 0) close(fd);
}

PendingSignals DrainSignals(WaitHandle fd) {
  PendingSignals pending;
  signalfd_siginfo info{};
  for (;;) {
    const ssize_t got = read(fd, &info, sizeof info);
    // An interrupted read is retried; any other failure, including EAGAIN once nothing is pending,
    // ends the loop below.
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof info)) break;
    // Pending SIGHUP, SIGTERM, SIGHUP gives hangUp and end both true; each signal only sets its
    // flag, so repeats change nothing.
    if (info.ssi_signo == SIGHUP) {
      pending.hangUp = true;
    } else {
      pending.end = true;
    }
  }
  return pending;
}

// signalfd needs no handler to wait for, so Linux has nothing to signal here.
void EndHandled() {}

}  // namespace quarnel
