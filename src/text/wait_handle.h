// SPDX-License-Identifier: GPL-3.0-or-later
// What an event loop waits on for one source of events. On Linux a descriptor that poll()
// reports readable; on Windows the handle of an event object that WaitForMultipleObjects
// reports signalled. Windows handles carry only 32 significant bits even in 64-bit
// processes (HandleToLong and LongToHandle exist for that), so both travel as an int.
#pragma once

namespace quarnel {

using WaitHandle = int;

// No source: a loop leaves it out of its wait.
inline constexpr WaitHandle kNoWaitHandle = -1;

}  // namespace quarnel
