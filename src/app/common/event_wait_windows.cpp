// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <vector>

#include "event_wait.h"

namespace quarnel {

bool WaitForAny(std::span<const WaitHandle> handles,
                std::optional<std::chrono::milliseconds> timeout, std::span<bool> ready) {
  std::vector<HANDLE> objects;
  for (const WaitHandle handle : handles) {
    if (handle != kNoWaitHandle) objects.push_back(LongToHandle(handle));
  }
  const DWORD ms =
      timeout ? static_cast<DWORD>(std::max<long long>(0, timeout->count())) : INFINITE;
  DWORD got = WAIT_TIMEOUT;
  if (objects.empty()) {
    Sleep(ms);
  } else {
    got = WaitForMultipleObjects(static_cast<DWORD>(objects.size()), objects.data(), FALSE, ms);
  }
  // WaitForMultipleObjects names only the first object signalled; the sources' events are
  // manual-reset (lowered by whoever reads them), so asking each again consumes nothing.
  for (std::size_t i = 0; i < handles.size(); ++i) {
    ready[i] = got != WAIT_FAILED && handles[i] != kNoWaitHandle &&
               WaitForSingleObject(LongToHandle(handles[i]), 0) == WAIT_OBJECT_0;
  }
  return got != WAIT_FAILED;
}

WakeFlag::WakeFlag() {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  handle_ = event != nullptr ? HandleToLong(event) : kNoWaitHandle;
}

WakeFlag::~WakeFlag() {
  if (handle_ != kNoWaitHandle) CloseHandle(LongToHandle(handle_));
}

void WakeFlag::Raise() { SetEvent(LongToHandle(handle_)); }

void WakeFlag::Lower() { ResetEvent(LongToHandle(handle_)); }

}  // namespace quarnel
