// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/logind_watch.h"

#include <utility>

namespace quarnel {

LogindWatch::LogindWatch(std::unique_ptr<LogindMonitor> monitor, bool blankWhenLocked,
                         Actions actions, std::function<void(const std::string&)> debugLog)
    : monitor_(std::move(monitor)),
      blankWhenLocked_(blankWhenLocked),
      actions_(std::move(actions)),
      debugLog_(std::move(debugLog)) {}

void LogindWatch::Start() {
  running_ = true;
  TakeSleepLock();
  locked_ = monitor_->SessionLocked().value_or(false);
  if (Dark()) {
    actions_.darken();
    debugLog_("session locked: display dark");
  }
  Read();
}

void LogindWatch::SetBlankWhenLocked(bool on) {
  const bool wasDark = Dark();
  blankWhenLocked_ = on;
  if (!running_) return;
  if (!wasDark && Dark()) actions_.darken();
  if (wasDark && !Dark()) actions_.resume();
}

void LogindWatch::Stop() {
  running_ = false;
  sleepLock_ = text::UniqueFd(-1);
}

void LogindWatch::Read() {
  // Handling an event may call logind, and what arrives meanwhile is only handed out here.
  for (auto events = monitor_->ReadPending(); !events.empty(); events = monitor_->ReadPending()) {
    for (const LogindEvent event : events) {
      if (running_) Handle(event);
    }
  }
}

void LogindWatch::TakeSleepLock() {
  if (HoldsSleepLock()) return;
  std::string problem;
  sleepLock_ = monitor_->TakeSleepDelay(problem);
  if (!HoldsSleepLock())
    debugLog_("sleep: no delay lock; the display may stay lit (" + problem + ")");
}

void LogindWatch::Handle(LogindEvent event) {
  const bool wasDark = Dark();
  switch (event) {
    case LogindEvent::kGoingToSleep:
      asleep_ = true;
      if (!wasDark) actions_.darken();
      // The display is dark: the machine may sleep now.
      sleepLock_ = text::UniqueFd(-1);
      debugLog_("sleep: display dark, sleep lock released");
      return;
    case LogindEvent::kWoke:
      asleep_ = false;
      TakeSleepLock();
      debugLog_("sleep: woken");
      break;
    case LogindEvent::kLocked:
      locked_ = true;
      if (!wasDark && Dark()) {
        actions_.darken();
        debugLog_("session locked: display dark");
      }
      return;
    case LogindEvent::kUnlocked:
      locked_ = false;
      if (blankWhenLocked_) debugLog_("session unlocked");
      break;
  }
  if (wasDark && !Dark()) actions_.resume();
}

}  // namespace quarnel
