// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/port_writer.h"

#include <utility>

namespace quarnel {

PortWriter::PortWriter(std::unique_ptr<SerialPort> port, std::function<void()> onGone)
    : port_(std::move(port)), onGone_(std::move(onGone)) {
  // The thread starts after every member it reads is set. It captures this, which is why the
  // writer can be neither copied nor moved.
  thread_ = std::thread([this] { Run(); });
}

PortWriter::~PortWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Cancel comes after stop_ is set and ends a blocked write or hang-up wait. Run then sees stop_,
  // and the join can return.
  port_->Cancel();
  thread_.join();
}

std::uint64_t PortWriter::Post(const DisplayFrame& frame) {
  std::uint64_t number = 0;
  {
    std::lock_guard lock(mutex_);
    next_ = frame;
    // A frame still waiting in next_ is overwritten. Its number stays below posted_, so a wait on
    // it ends when the newer frame's write ends.
    number = ++posted_;
  }
  port_->Wake();
  return number;
}

std::optional<WriteOutcome> PortWriter::WaitFor(std::uint64_t number, Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  done_.wait_until(lock, deadline, [&] { return finished_ >= number || gone_; });
  if (finished_ < number && !gone_) return std::nullopt;
  // The outcome is consumed so TakeOutcome does not report it again. If it was already taken, a
  // gone line gives kGone and anything else gives kWritten.
  return std::exchange(outcome_, std::nullopt)
      .value_or(gone_ ? WriteOutcome::kGone : WriteOutcome::kWritten);
}

std::optional<WriteOutcome> PortWriter::TakeOutcome() {
  std::lock_guard lock(mutex_);
  return std::exchange(outcome_, std::nullopt);
}

bool PortWriter::Writing() const {
  std::lock_guard lock(mutex_);
  return writing_;
}

bool PortWriter::Gone() const {
  {
    std::lock_guard lock(mutex_);
    if (gone_) return true;
  }
  return port_->HungUp();
}

void PortWriter::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_ && !gone_) {
    if (!next_) {
      lock.unlock();
      // Wakes for a frame (Post), the end (Cancel) or the line going down.
      const bool hungUp = port_->WaitForHangUp(std::chrono::hours(1));
      lock.lock();
      if (hungUp) gone_ = true;
      continue;
    }
    const DisplayFrame frame = *std::exchange(next_, std::nullopt);
    // Taken under the same lock as the frame, so finished_ names the frame actually written and
    // covers every number it replaced.
    const std::uint64_t number = posted_;
    writing_ = true;
    lock.unlock();
    const WriteOutcome outcome = port_->Write(frame);
    lock.lock();
    writing_ = false;
    finished_ = number;
    outcome_ = outcome;
    if (outcome == WriteOutcome::kGone) gone_ = true;
    done_.notify_all();
  }
  // Told only when the line went by itself, not when the owner closed the port.
  const bool tell = gone_ && !stop_;
  done_.notify_all();
  lock.unlock();
  if (tell) onGone_();
}

}  // namespace quarnel
