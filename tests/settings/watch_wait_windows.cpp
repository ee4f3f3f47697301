// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "watch_wait.h"

namespace quarnel {

bool WaitUntilReady(const SettingsWatch& watch, std::chrono::milliseconds timeout) {
  // A watch without a wait handle is never ready. Otherwise only WAIT_OBJECT_0 counts, so a
  // timeout or a failed wait gives false.
  return watch.Fd() != kNoWaitHandle &&
         ::WaitForSingleObject(LongToHandle(watch.Fd()), static_cast<DWORD>(timeout.count())) ==
             WAIT_OBJECT_0;
}

}  // namespace quarnel
