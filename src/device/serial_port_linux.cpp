// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>

#include "device/serial_port.h"
#include "text/unique_fd.h"

namespace quarnel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWritePerByte = std::chrono::milliseconds(100);
constexpr auto kWriteConstant = std::chrono::milliseconds(500);
// How long a closing port waits for its output to reach the device.
constexpr auto kCloseDrain = std::chrono::milliseconds(250);

bool MeansGone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
}

constexpr short kLineDown = POLLHUP | POLLERR | POLLNVAL;

void Signal(int eventFd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(eventFd, &one, sizeof one);
}

void Drain(int eventFd) {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t ignored = ::read(eventFd, &count, sizeof count);
}

int PollTimeout(std::chrono::milliseconds timeout) {
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT32_MAX));
}

class LinuxSerialPort final : public SerialPort {
 public:
  LinuxSerialPort(int fd, bool exclusive, std::optional<termios> saved)
      : fd_(fd), exclusive_(exclusive), saved_(saved) {}
  LinuxSerialPort(const LinuxSerialPort&) = delete;
  LinuxSerialPort& operator=(const LinuxSerialPort&) = delete;

  ~LinuxSerialPort() override {
    // The last frame (the all-off frame of an orderly end) goes out before the port closes,
    // but closing a tty with unsent output can block for the driver's closing wait (30 s by
    // default) on a device that no longer reads: what is still queued after a short wait is
    // thrown away. Output is never flushed when none is queued, since on a pseudo-terminal
    // that discards what the far side has not read yet. Only on a port that is ours: the
    // queues of a tty someone else also holds are theirs too.
    // A port whose last write ran out of time does not read: waiting for it would only
    // hold up whoever closes it (a scan on the owner's thread at start).
    if (exclusive_) ::tcflush(fd_, !stalled_ && WaitForOutput() ? TCIFLUSH : TCIOFLUSH);
    if (saved_) ::tcsetattr(fd_, TCSANOW, &*saved_);
    // The exclusive flag outlives our descriptor while anyone else keeps the tty open.
    if (exclusive_) ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }

  // True once the driver holds no unsent output, false while some is left at the deadline.
  bool WaitForOutput() const {
    const auto deadline = Clock::now() + kCloseDrain;
    for (;;) {
      int queued = 0;
      if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
      if (Clock::now() >= deadline) return false;
      ::usleep(2000);
    }
  }

  WriteOutcome Write(std::span<const std::uint8_t> bytes) override {
    return WriteWithin(bytes, kWritePerByte * static_cast<long>(bytes.size()) + kWriteConstant);
  }

  WriteOutcome WriteWithin(std::span<const std::uint8_t> bytes,
                           std::chrono::milliseconds bound) override {
    if (exclusive_) ::tcflush(fd_, TCIFLUSH);
    const auto deadline = Clock::now() + bound;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (written > 0) {
        done += static_cast<std::size_t>(written);
        continue;
      }
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno != EAGAIN) {
        return MeansGone(errno) ? WriteOutcome::kGone : WriteOutcome::kFailed;
      }
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || cancelled_.load()) return Stalled();
      pollfd entries[] = {{fd_, POLLOUT, 0}, {cancel_.get(), POLLIN, 0}};
      const int ready = ::poll(entries, 2, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0 || entries[1].revents != 0) return Stalled();
      if (ready < 0) return WriteOutcome::kFailed;
      if ((entries[0].revents & kLineDown) != 0) return WriteOutcome::kGone;
    }
    stalled_ = false;
    return WriteOutcome::kWritten;
  }

  WriteOutcome Stalled() {
    stalled_ = true;
    return WriteOutcome::kFailed;
  }

  bool HungUp() override {
    pollfd entry{fd_, 0, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & kLineDown) != 0;
  }

  bool WaitForHangUp(std::chrono::milliseconds timeout) override {
    if (cancelled_.load()) return HungUp();
    // No events asked for: a tty reports only its line going down, never data or room.
    pollfd entries[] = {{fd_, 0, 0}, {wake_.get(), POLLIN, 0}, {cancel_.get(), POLLIN, 0}};
    const int ready = ::poll(entries, 3, PollTimeout(timeout));
    if (ready <= 0) return false;
    if (entries[1].revents != 0) Drain(wake_.get());
    return (entries[0].revents & kLineDown) != 0;
  }

  void Wake() override { Signal(wake_.get()); }

  // The flag makes later calls return at once; the event ends the one in progress. The
  // event is never drained, so every later poll sees it too.
  void Cancel() override {
    cancelled_.store(true);
    Signal(cancel_.get());
  }

  ReadOutcome ReadAvailable(std::span<std::uint8_t> buffer) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got > 0) return {static_cast<std::size_t>(got), false};
      if (got == 0) return {0, true};  // a hung-up tty reads as end of file
      if (errno == EINTR) continue;
      return {0, MeansGone(errno)};
    }
  }

 private:
  int fd_;
  bool exclusive_;
  std::optional<termios> saved_;
  text::UniqueFd wake_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  text::UniqueFd cancel_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::atomic<bool> cancelled_{false};
  // Only the thread that writes touches it (and the destructor, after that thread).
  bool stalled_ = false;
};

OpenedPort Fault(OpenFault fault, int error) {
  OpenedPort opened;
  opened.fault = fault;
  if (fault == OpenFault::kCannotOpen) opened.reason = std::strerror(error);
  return opened;
}

void ConfigureRaw(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return;
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, B115200);
  ::cfsetospeed(&tio, B115200);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  // Best effort: a USB CDC display ignores line coding, and a port that refuses a setting
  // may still carry frames.
  ::tcsetattr(fd, TCSANOW, &tio);
}

}  // namespace

OpenedPort OpenSerialPort(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return Fault(errno == EBUSY ? OpenFault::kBusy : OpenFault::kCannotOpen, errno);
  }
  if (!::isatty(fd)) {
    ::close(fd);
    OpenedPort opened;
    opened.fault = OpenFault::kCannotOpen;
    opened.reason = "not a serial port";
    return opened;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return Fault(error == EWOULDBLOCK ? OpenFault::kBusy : OpenFault::kCannotOpen, error);
  }
  // Root opens a tty past another program's exclusive flag; that program holds the port
  // all the same.
  int alreadyExclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &alreadyExclusive) == 0 && alreadyExclusive != 0) {
    ::close(fd);
    return Fault(OpenFault::kBusy, EBUSY);
  }
  const bool exclusive = ::ioctl(fd, TIOCEXCL) == 0;
  std::optional<termios> saved;
  if (termios current{}; ::tcgetattr(fd, &current) == 0) saved = current;
  ConfigureRaw(fd);
  OpenedPort opened;
  opened.port = std::make_unique<LinuxSerialPort>(fd, exclusive, saved);
  return opened;
}

}  // namespace quarnel
