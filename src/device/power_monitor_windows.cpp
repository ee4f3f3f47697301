// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's sleep and wake on Windows, from the power manager's suspend and resume
// notices (PowerRegisterSuspendResumeNotification: no window needed), in the terms the
// logind watch acts on. Windows waits for the notice's callback before it sleeps, for a
// couple of seconds at most; the callback holds the sleep until the delay lock handed out
// is given back, as logind does with its inhibitor, so the all-off frame goes out first.
// The lock is the write end of a pipe: giving it back closes it, which the read end sees.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "device/logind_monitor.h"

namespace quarnel {
namespace {

constexpr ULONG kSuspend = 0x4;             // PBT_APMSUSPEND
constexpr ULONG kResumeSuspend = 0x7;       // PBT_APMRESUMESUSPEND
constexpr ULONG kResumeAutomatic = 0x12;    // PBT_APMRESUMEAUTOMATIC
constexpr DWORD kDeviceNotifyCallback = 2;  // DEVICE_NOTIFY_CALLBACK
// Windows gives a suspend notice about two seconds.
constexpr auto kSleepHoldLimit = std::chrono::milliseconds(1800);

using NotifyCallback = ULONG(CALLBACK*)(PVOID context, ULONG type, PVOID setting);
struct SubscribeParameters {  // DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS
  NotifyCallback callback;
  PVOID context;
};
using RegisterFn = DWORD(WINAPI*)(DWORD flags, HANDLE recipient, void** registration);
using UnregisterFn = DWORD(WINAPI*)(void* registration);

struct PowerFunctions {
  RegisterFn registerFn = nullptr;
  UnregisterFn unregisterFn = nullptr;
};

// Looked up at run time, so a system without them still runs the program.
PowerFunctions Functions() {
  static const PowerFunctions functions = [] {
    PowerFunctions found;
    HMODULE library = LoadLibraryExW(L"powrprof.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) return found;
    found.registerFn = reinterpret_cast<RegisterFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "PowerRegisterSuspendResumeNotification")));
    found.unregisterFn = reinterpret_cast<UnregisterFn>(reinterpret_cast<void*>(
        GetProcAddress(library, "PowerUnregisterSuspendResumeNotification")));
    if (found.registerFn == nullptr || found.unregisterFn == nullptr) found = {};
    return found;
  }();
  return functions;
}

class WindowsPowerMonitor final : public LogindMonitor {
 public:
  WindowsPowerMonitor() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  WindowsPowerMonitor(const WindowsPowerMonitor&) = delete;
  WindowsPowerMonitor& operator=(const WindowsPowerMonitor&) = delete;

  ~WindowsPowerMonitor() override {
    if (registration_ != nullptr) Functions().unregisterFn(registration_);
    if (sleepHold_ >= 0) _close(sleepHold_);
    if (event_ != nullptr) CloseHandle(event_);
  }

  bool Register(std::string& problem) {
    if (event_ == nullptr) {
      problem = "no event object";
      return false;
    }
    const PowerFunctions functions = Functions();
    if (functions.registerFn == nullptr) {
      problem = "the system gives no suspend and resume notices";
      return false;
    }
    parameters_ = {&WindowsPowerMonitor::OnPower, this};
    const DWORD error = functions.registerFn(kDeviceNotifyCallback, &parameters_, &registration_);
    if (error != ERROR_SUCCESS) {
      registration_ = nullptr;
      problem = "suspend and resume notices refused (error " + std::to_string(error) + ")";
      return false;
    }
    return true;
  }

  WaitHandle Fd() const override { return HandleToLong(event_); }

  std::vector<LogindEvent> ReadPending() override {
    const std::lock_guard lock(mutex_);
    ResetEvent(event_);
    return std::exchange(pending_, {});
  }

  // The hold is ours to make at once: the answer is ready before the loop looks again.
  void AskSleepDelay() override {
    const std::lock_guard lock(mutex_);
    pending_.push_back(LogindEvent::kSleepDelayAnswered);
    SetEvent(event_);
  }

  text::UniqueFd TakeSleepDelay(std::string& problem) override {
    int ends[2] = {-1, -1};
    if (_pipe(ends, 16, _O_BINARY | _O_NOINHERIT) != 0) {
      problem = "no pipe for the sleep delay";
      return text::UniqueFd(-1);
    }
    const std::lock_guard lock(mutex_);
    if (sleepHold_ >= 0) _close(sleepHold_);
    sleepHold_ = ends[0];
    return text::UniqueFd(ends[1]);
  }

  // Windows tells no lock to a program without a window: no kLocked or kUnlocked is ever sent.

 private:
  static ULONG CALLBACK OnPower(PVOID context, ULONG type, PVOID /*setting*/) {
    auto* self = static_cast<WindowsPowerMonitor*>(context);
    if (type == kSuspend) {
      self->GoingToSleep();
    } else if (type == kResumeAutomatic || type == kResumeSuspend) {
      self->Woke();
    }
    return ERROR_SUCCESS;
  }

  void GoingToSleep() {
    int hold = -1;
    {
      const std::lock_guard lock(mutex_);
      asleep_ = true;
      pending_.push_back(LogindEvent::kGoingToSleep);
      SetEvent(event_);
      hold = std::exchange(sleepHold_, -1);
    }
    if (hold < 0) return;
    // Until the loop has darkened the display and given the lock back (the pipe breaks).
    const HANDLE pipe = reinterpret_cast<HANDLE>(_get_osfhandle(hold));
    const auto deadline = std::chrono::steady_clock::now() + kSleepHoldLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      DWORD waiting = 0;
      if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _close(hold);
  }

  // Both resume notices come after a wake the user started; one wake is told once.
  void Woke() {
    const std::lock_guard lock(mutex_);
    if (!asleep_) return;
    asleep_ = false;
    pending_.push_back(LogindEvent::kWoke);
    SetEvent(event_);
  }

  HANDLE event_;
  SubscribeParameters parameters_{};
  void* registration_ = nullptr;
  std::mutex mutex_;
  std::vector<LogindEvent> pending_;
  bool asleep_ = false;
  int sleepHold_ = -1;  // the read end of the delay lock handed out
};

}  // namespace

std::unique_ptr<LogindMonitor> MakeLogindMonitor(std::string& problem) {
  auto monitor = std::make_unique<WindowsPowerMonitor>();
  if (!monitor->Register(problem)) return nullptr;
  return monitor;
}

}  // namespace quarnel
