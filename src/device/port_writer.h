// SPDX-License-Identifier: GPL-3.0-or-later
// One held serial port and the thread that writes to it. A display that stops reading makes
// each write wait out its bound; on its own thread that wait holds back no other display, no
// HID report and no cycle. Between frames the thread waits on the line, so a display that
// goes away is known at once rather than at the next frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "device/display_frame.h"
#include "device/serial_port.h"

namespace quarnel {

// Threads: Post, WaitFor, TakeOutcome and Gone from the port's owner (one thread at a time);
// the writer's own thread does the writes and calls onGone.
class PortWriter {
 public:
  using Clock = std::chrono::steady_clock;

  // `onGone` is called on the writer's thread, once, when the line hung up or a write found
  // the device gone.
  PortWriter(std::unique_ptr<SerialPort> port, std::function<void()> onGone);
  // Ends a write in progress at once and closes the port.
  ~PortWriter();
  PortWriter(const PortWriter&) = delete;
  PortWriter& operator=(const PortWriter&) = delete;

  // Hands a frame to the thread and returns its number. A frame still waiting for an
  // earlier one's write to end is replaced: a display that is behind gets the newest.
  std::uint64_t Post(const DisplayFrame& frame);
  // Whether a write is under way (a display that does not read keeps it so for its bound).
  bool Writing() const;
  // The outcome of frame `number` (or of the frame that replaced it), once its write ended
  // by `deadline`; nothing while it is still being written.
  std::optional<WriteOutcome> WaitFor(std::uint64_t number, Clock::time_point deadline);
  // The outcome of the last write that ended since the last call; nothing when none did.
  std::optional<WriteOutcome> TakeOutcome();
  // The line hung up or a write found the device gone: nothing more is written. Asks the
  // line itself too, so a hang-up the thread has not woken for yet is known at once.
  bool Gone() const;

 private:
  void Run();

  std::unique_ptr<SerialPort> port_;
  std::function<void()> onGone_;
  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::optional<DisplayFrame> next_;
  std::uint64_t posted_ = 0;    // the number of the newest frame handed over
  std::uint64_t finished_ = 0;  // the number of the newest frame whose write ended
  std::optional<WriteOutcome> outcome_;
  bool writing_ = false;
  bool gone_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace quarnel
