// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty_display.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "device/display_frame_reader.h"

namespace quarnel::test {
namespace {

// Opens a raw pty and keeps a slave descriptor, so the master never sees a hang-up when
// the link closes its side.
void OpenPty(int& master, int& slave, std::string& path) {
  master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  char name[128];
  if (::ptsname_r(master, name, sizeof name) != 0) throw std::runtime_error("ptsname");
  path = name;
  slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("cannot open the pty's slave side");
  termios tio{};
  ::tcgetattr(slave, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slave, TCSANOW, &tio);
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

PtyDisplay::PtyDisplay(std::vector<std::uint8_t> answer) : answer_(std::move(answer)) {
  OpenPty(master_, slave_, path_);
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  thread_ = std::thread([this] { Serve(); });
}

PtyDisplay::~PtyDisplay() {
  Stop();
  CloseFd(master_);
  CloseFd(slave_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void PtyDisplay::Stop() {
  if (!thread_.joinable()) return;
  const char stop = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &stop, 1);
  thread_.join();
}

void PtyDisplay::Vanish() {
  Stop();
  CloseFd(master_);
  CloseFd(slave_);
}

void PtyDisplay::StopReading() {
  Stop();
  // Filled through the test's own descriptor of the port, so the link's writes find no room.
  const int flags = ::fcntl(slave_, F_GETFL);
  ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  // The kernel moves written bytes on to the near side's buffer in the background, so a
  // full port may take more a moment later: it is full once it stays so for a while.
  // Large pieces first, then single bytes for the last of the room.
  const std::vector<std::uint8_t> filler(1024, 0);
  for (const std::size_t piece : {filler.size(), std::size_t{1}}) {
    for (int refused = 0; refused < 20;) {
      if (::write(slave_, filler.data(), piece) > 0) {
        refused = 0;
      } else {
        ++refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  ::fcntl(slave_, F_SETFL, flags);
}

void PtyDisplay::SetAnswer(std::vector<std::uint8_t> answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<DisplayFrame> PtyDisplay::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

bool PtyDisplay::WaitForFrames(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return frames_.size() >= count; });
}

void PtyDisplay::Serve() {
  DisplayFrameReader reader;
  std::uint8_t buffer[512];
  for (;;) {
    pollfd entries[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) continue;
    if (entries[1].revents != 0) return;
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) continue;
    for (const ReceivedFrame& frame :
         reader.Feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)))) {
      std::vector<std::uint8_t> answer;
      {
        std::lock_guard lock(mutex_);
        frames_.push_back(frame.bytes);
        if (frame.bytes == kProbeFrame) answer = answer_;
      }
      changed_.notify_all();
      if (!answer.empty()) {
        [[maybe_unused]] const ssize_t ignored = ::write(master_, answer.data(), answer.size());
      }
    }
  }
}

SilentPty::SilentPty() { OpenPty(master_, slave_, path_); }

SilentPty::~SilentPty() {
  CloseFd(master_);
  CloseFd(slave_);
}

void SilentPty::Vanish() {
  CloseFd(master_);
  CloseFd(slave_);
}

}  // namespace quarnel::test
