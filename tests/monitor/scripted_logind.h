// SPDX-License-Identifier: GPL-3.0-or-later
// logind as a test scripts it: events handed in, readable through an eventfd like the bus's
// socket, and a sleep lock that is the write end of a pipe, so the test sees it taken and
// released as logind does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <optional>
#include <vector>

#include "device/logind_monitor.h"

namespace quarnel::test {

class ScriptedLogind : public LogindMonitor {
 public:
  ScriptedLogind() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~ScriptedLogind() override {
    close(fd_);
    for (const int end : lockEnds_) close(end);
  }

  int Fd() const override { return fd_; }
  std::vector<LogindEvent> ReadPending() override {
    std::uint64_t count = 0;
    (void)!read(fd_, &count, sizeof count);
    // The session's state comes with the first read, as logind's answer would.
    if (!stateTold_ && locked)
      queue_.push_front(*locked ? LogindEvent::kLocked : LogindEvent::kUnlocked);
    stateTold_ = true;
    std::vector<LogindEvent> pending(queue_.begin(), queue_.end());
    queue_.clear();
    return pending;
  }
  void AskSleepDelay() override {
    ++asked_;
    if (!silent) Push(LogindEvent::kSleepDelayAnswered);
  }
  text::UniqueFd TakeSleepDelay(std::string& problem) override {
    if (refuseLock) {
      problem = "refused";
      return text::UniqueFd(-1);
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return text::UniqueFd(-1);
    lockEnds_.push_back(ends[0]);
    return text::UniqueFd(ends[1]);
  }

  void Push(LogindEvent event) {
    queue_.push_back(event);
    const std::uint64_t one = 1;
    (void)!write(fd_, &one, sizeof one);
  }
  // How many sleep locks were handed out, and how many of them are still held.
  std::size_t LocksTaken() const { return lockEnds_.size(); }
  std::size_t LocksHeld() const {
    std::size_t held = 0;
    for (const int end : lockEnds_) {
      pollfd entry{end, POLLIN, 0};
      held += ::poll(&entry, 1, 0) == 0 ? 1 : 0;
    }
    return held;
  }

  std::optional<bool> locked = false;
  bool refuseLock = false;
  // A logind that never answers: the questions go out, no answer comes back.
  bool silent = false;
  std::size_t Asked() const { return asked_; }

 private:
  int fd_;
  std::deque<LogindEvent> queue_;
  std::vector<int> lockEnds_;
  bool stateTold_ = false;
  std::size_t asked_ = 0;
};

}  // namespace quarnel::test
