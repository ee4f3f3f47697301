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
  AskSleepLock();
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
  // Handling an event may ask logind something, and what arrives meanwhile is only handed
  // out here. Before Start only the session's state is kept: nothing is darkened yet.
  for (auto events = monitor_->ReadPending(); !events.empty(); events = monitor_->ReadPending()) {
    for (const LogindEvent event : events) Handle(event);
  }
  if (const std::string problem = monitor_->TakeProblem(); !problem.empty()) debugLog_(problem);
}

void LogindWatch::AskSleepLock() {
  if (HoldsSleepLock() || asked_) return;
  asked_ = true;
  monitor_->AskSleepDelay();
}

void LogindWatch::TakeAnsweredLock() {
  asked_ = false;
  std::string problem;
  text::UniqueFd lock = monitor_->TakeSleepDelay(problem);
  // An answer that comes after the sleep began, or after the end, is let go at once.
  if (!running_ || asleep_) return;
  sleepLock_ = std::move(lock);
  if (!HoldsSleepLock()) {
    debugLog_("sleep: no delay lock; the display may stay lit (" + problem + ")");
  }
}

void LogindWatch::Handle(LogindEvent event) {
  const bool wasDark = Dark();
  switch (event) {
    case LogindEvent::kSleepDelayAnswered: TakeAnsweredLock(); return;
    case LogindEvent::kLogindStarted:
      // The old lock died with the old logind.
      sleepLock_ = text::UniqueFd(-1);
      asked_ = false;
      if (running_ && !asleep_) {
        AskSleepLock();
        debugLog_("logind started again: sleep lock asked for again");
      }
      return;
    case LogindEvent::kGoingToSleep:
      asleep_ = true;
      if (!running_) return;
      if (!wasDark) actions_.darken();
      // The display is dark: the machine may sleep now.
      sleepLock_ = text::UniqueFd(-1);
      debugLog_("sleep: display dark, sleep lock released");
      return;
    case LogindEvent::kWoke:
      asleep_ = false;
      if (!running_) return;
      AskSleepLock();
      debugLog_("sleep: woken");
      break;
    case LogindEvent::kLocked:
      locked_ = true;
      if (running_ && !wasDark && Dark()) {
        actions_.darken();
        debugLog_("session locked: display dark");
      }
      return;
    case LogindEvent::kUnlocked:
      locked_ = false;
      if (running_ && blankWhenLocked_) debugLog_("session unlocked");
      break;
  }
  if (running_ && wasDark && !Dark()) actions_.resume();
}

}  // namespace quarnel
