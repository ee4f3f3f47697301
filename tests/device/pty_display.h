// SPDX-License-Identifier: GPL-3.0-or-later
// A display stand-in on a real pseudo-terminal: the link opens its far side like any serial
// port; a thread on the near side records every frame and answers probes as told.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/display_frame.h"

namespace quarnel::test {

inline const std::vector<std::uint8_t> kDisplayAnswer{0x5C, 1, 2, 3, 4, 5, 6, 7, 8};
inline const std::vector<std::uint8_t> kNoAnswer{};

class PtyDisplay {
 public:
  // An empty answer keeps the display silent.
  explicit PtyDisplay(std::vector<std::uint8_t> answer = kDisplayAnswer);
  ~PtyDisplay();
  PtyDisplay(const PtyDisplay&) = delete;
  PtyDisplay& operator=(const PtyDisplay&) = delete;

  const std::string& path() const { return path_; }
  // The near side: its line settings are the port's.
  int Master() const { return master_; }
  void SetAnswer(std::vector<std::uint8_t> answer);
  std::vector<DisplayFrame> Frames() const;
  // Waits (bounded, so a broken link fails instead of hanging) until `count` frames came.
  bool WaitForFrames(std::size_t count) const;
  // Unplugs the display: both sides of the pty are closed.
  void Vanish();
  // The display stops reading, as a hung one does, and its input is full: every later
  // write to the port waits out its bound and fails.
  void StopReading();

 private:
  void Serve();
  void Stop();

  int master_ = -1;
  int slave_ = -1;
  int wake_[2] = {-1, -1};
  std::string path_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::uint8_t> answer_;
  std::vector<DisplayFrame> frames_;
  std::thread thread_;
};

// A pty nobody reads: the link's writes pile up on it.
class SilentPty {
 public:
  SilentPty();
  ~SilentPty();
  SilentPty(const SilentPty&) = delete;
  SilentPty& operator=(const SilentPty&) = delete;
  const std::string& path() const { return path_; }
  void Vanish();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace quarnel::test
