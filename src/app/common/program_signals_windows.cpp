// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <atomic>
#include <cerrno>

#include "program_signals.h"

namespace quarnel {

namespace {

// Windows gives a closing console or an ending session about five seconds before it ends
// the program; the orderly end (the all-off frame) is waited for a little less.
constexpr DWORD kEndWaitMs = 4500;

std::atomic<bool> endAsked{false};
HANDLE endEvent = nullptr;
HANDLE endDone = nullptr;

// Runs on a thread the system starts for the event.
BOOL WINAPI OnControlEvent(DWORD type) {
  endAsked = true;
  SetEvent(endEvent);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    // Returning lets Windows end the process at once: hold it until the display is dark.
    WaitForSingleObject(endDone, kEndWaitMs);
  }
  return TRUE;
}

}  // namespace

void BlockProgramSignals() {}

void UnblockProgramSignals() {}

WaitHandle OpenSignalDescriptor() {
  if (endEvent == nullptr) {
    endEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    endDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (endEvent == nullptr || endDone == nullptr || !SetConsoleCtrlHandler(OnControlEvent, TRUE)) {
      errno = EINVAL;
      return kNoWaitHandle;
    }
  }
  return HandleToLong(endEvent);
}

// The handler stays: a control event after the loop ended still waits for EndHandled.
void CloseSignalDescriptor(WaitHandle /*fd*/) {}

PendingSignals DrainSignals(WaitHandle /*fd*/) {
  PendingSignals pending;
  // Lowered before looking, so a request that comes meanwhile raises it again; an end
  // request stays pending for every later wait.
  ResetEvent(endEvent);
  pending.end = endAsked.load();
  if (pending.end) SetEvent(endEvent);
  return pending;
}

void EndHandled() {
  if (endDone != nullptr) SetEvent(endDone);
}

}  // namespace quarnel
