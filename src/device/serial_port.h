// SPDX-License-Identifier: GPL-3.0-or-later
// One open serial port, as the link needs it: bounded writes and a read of whatever has
// already arrived. The Linux implementation sits in serial_port_linux.cpp (tests use real
// pseudo-terminals through it), the Windows one in serial_port_windows.cpp (tests under
// Wine use a COM port mapped to a pseudo-terminal).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace quarnel {

enum class WriteOutcome {
  kWritten,
  kFailed,  // error or deadline passed; the port may recover
  kGone,    // the device behind the port has disappeared
};

struct ReadOutcome {
  std::size_t count = 0;
  bool gone = false;
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // On a port held exclusively, discards pending input first (replies are never read, and a
  // full input queue must not stall the line); then writes every byte within 100 ms per
  // byte + 500 ms.
  virtual WriteOutcome Write(std::span<const std::uint8_t> bytes) = 0;
  // As Write, but gives up (kFailed) once `bound` has passed: a probe must not wait on a
  // port whose far side never reads.
  virtual WriteOutcome WriteWithin(std::span<const std::uint8_t> bytes,
                                   std::chrono::milliseconds bound) = 0;
  // Reads what has arrived so far without waiting.
  virtual ReadOutcome ReadAvailable(std::span<std::uint8_t> buffer) = 0;
  // Whether the device behind the port has gone (the line hung up), asked without waiting
  // and without writing: a display that went away is noticed before the next frame is due.
  // Any thread, also while another one writes or waits on the port.
  virtual bool HungUp() { return false; }
  // Waits until the line hangs up (true), Wake() is called or `timeout` has passed (false).
  // A display that goes away between two frames is noticed at once, not at the next write.
  virtual bool WaitForHangUp(std::chrono::milliseconds timeout) = 0;
  // Ends the WaitForHangUp in progress, or the next one, at once. Any thread.
  virtual void Wake() = 0;
  // The port is about to close: the Write and WaitForHangUp in progress end at once, and
  // every later one ends without waiting. Any thread.
  virtual void Cancel() = 0;
};

enum class OpenFault {
  kNone,
  kBusy,        // held by another program
  kCannotOpen,  // missing, not permitted, not a serial port...
};

struct OpenedPort {
  std::unique_ptr<SerialPort> port;  // null unless fault is kNone
  OpenFault fault = OpenFault::kNone;
  std::string reason;  // for kCannotOpen
};

using SerialPortOpener = std::function<OpenedPort(const std::string& path)>;

// Opens a tty exclusively (flock + TIOCEXCL) and sets it raw 115200 8N1. A port that
// someone else holds (their lock, or their exclusive flag, which does not stop root) comes
// back as kBusy. Closing the port gives the tty back the settings it had before, so a port
// that turns out not to be a display is left as it was found.
// On Windows `path` is a port name (COM5, \\.\COM12), opened with share mode 0 and
// SetCommState/SetCommTimeouts; a port another program holds comes back as kBusy.
OpenedPort OpenSerialPort(const std::string& path);

}  // namespace quarnel
