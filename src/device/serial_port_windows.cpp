// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "device/serial_port.h"
#include "text/windows_error.h"

namespace quarnel {
namespace {

std::string SystemMessage(DWORD error) {
  return text::WindowsSystemMessage(error) + " (error " + std::to_string(error) + ")";
}

using Clock = std::chrono::steady_clock;

constexpr DWORD kWritePerByteMs = 100;
constexpr DWORD kWriteConstantMs = 500;
// How often a port waiting between frames asks whether its device is still there. The handle
// is synchronous (every frame is one bounded write), so the line is asked rather than watched.
constexpr DWORD kHangUpPollMs = 50;
// How long a closing port waits for its output to reach the device.
constexpr auto kCloseDrain = std::chrono::milliseconds(250);

// What Windows answers on a handle whose device went away: a USB serial adapter or CDC
// port pulled out, a driver stopped, a Wine port whose far end closed (ERROR_NOT_READY).
bool MeansGone(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_BROKEN_PIPE: return true;
    default: return false;
  }
}

class WindowsSerialPort final : public SerialPort {
 public:
  WindowsSerialPort(HANDLE handle, DCB saved, COMMTIMEOUTS savedTimeouts, COMMTIMEOUTS timeouts)
      : handle_(handle), saved_(saved), savedTimeouts_(savedTimeouts), timeouts_(timeouts) {}
  WindowsSerialPort(const WindowsSerialPort&) = delete;
  WindowsSerialPort& operator=(const WindowsSerialPort&) = delete;

  ~WindowsSerialPort() override {
    // The last frame (the all-off frame of an orderly end) goes out before the port
    // closes; what a device that no longer reads leaves queued is thrown away after a short
    // wait, so closing never hangs on it.
    PurgeComm(handle_, !cancelled_.load() && WaitForOutput() ? PURGE_RXCLEAR
                                                             : PURGE_RXCLEAR | PURGE_TXCLEAR);
    SetCommState(handle_, &saved_);
    SetCommTimeouts(handle_, &savedTimeouts_);
    CloseHandle(handle_);
    if (wake_ != nullptr) CloseHandle(wake_);
    if (cancel_ != nullptr) CloseHandle(cancel_);
  }

  // True once the driver holds no unsent output, false while some is left at the deadline.
  bool WaitForOutput() const {
    const auto deadline = Clock::now() + kCloseDrain;
    for (;;) {
      DWORD errors = 0;
      COMSTAT status{};
      if (!ClearCommError(handle_, &errors, &status) || status.cbOutQue == 0) return true;
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  WriteOutcome Write(std::span<const std::uint8_t> bytes) override {
    if (cancelled_.load()) return WriteOutcome::kFailed;
    // The port is always held alone (share mode 0): its pending input is ours to drop.
    PurgeComm(handle_, PURGE_RXCLEAR);
    // SetCommTimeouts bounds the whole write by 100 ms per byte + 500 ms.
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return MeansGone(GetLastError()) ? WriteOutcome::kGone : WriteOutcome::kFailed;
    }
    return written == bytes.size() ? WriteOutcome::kWritten : WriteOutcome::kFailed;
  }

  WriteOutcome WriteWithin(std::span<const std::uint8_t> bytes,
                           std::chrono::milliseconds bound) override {
    if (cancelled_.load()) return WriteOutcome::kFailed;
    // The bound replaces the per-byte rule for this write only; a port is written by one
    // thread at a time, so nobody else sees the shorter timeout.
    COMMTIMEOUTS shorter = timeouts_;
    shorter.WriteTotalTimeoutMultiplier = 0;
    shorter.WriteTotalTimeoutConstant =
        static_cast<DWORD>(std::clamp<long long>(bound.count(), 1, kWriteConstantMs * 100));
    if (!SetCommTimeouts(handle_, &shorter)) {
      return MeansGone(GetLastError()) ? WriteOutcome::kGone : WriteOutcome::kFailed;
    }
    const WriteOutcome outcome = Write(bytes);
    SetCommTimeouts(handle_, &timeouts_);
    return outcome;
  }

  bool WaitForHangUp(std::chrono::milliseconds timeout) override {
    const auto deadline = Clock::now() + timeout;
    const HANDLE events[] = {cancel_, wake_};
    for (;;) {
      if (HungUp()) return true;
      if (cancelled_.load()) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      const DWORD slice = static_cast<DWORD>(std::min<long long>(left.count(), kHangUpPollMs));
      const DWORD woken = WaitForMultipleObjects(2, events, FALSE, slice);
      if (woken == WAIT_OBJECT_0 || woken == WAIT_OBJECT_0 + 1) return HungUp();
    }
  }

  // An auto-reset event: set while nobody waits, it ends the next wait at once.
  void Wake() override { SetEvent(wake_); }

  void Cancel() override {
    cancelled_.store(true);
    SetEvent(cancel_);
    // Ends a write another thread has in progress (its synchronous request is cancelled as
    // far as the driver allows; otherwise it ends within its bound).
    CancelIoEx(handle_, nullptr);
  }

  bool HungUp() override {
    DWORD errors = 0;
    COMSTAT status{};
    return !ClearCommError(handle_, &errors, &status) && MeansGone(GetLastError());
  }

  ReadOutcome ReadAvailable(std::span<std::uint8_t> buffer) override {
    // The read timeouts make ReadFile hand back what has arrived without waiting.
    DWORD got = 0;
    if (!ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return {0, MeansGone(GetLastError())};
    }
    return {got, false};
  }

 private:
  HANDLE handle_;
  DCB saved_;
  COMMTIMEOUTS savedTimeouts_;
  COMMTIMEOUTS timeouts_;
  HANDLE wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE cancel_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> cancelled_{false};
};

OpenedPort CannotOpen(std::string reason) {
  OpenedPort opened;
  opened.fault = OpenFault::kCannotOpen;
  opened.reason = std::move(reason);
  return opened;
}

// "COM5", "com12" and "\\.\COM12" all open "\\.\COM12": only the device namespace reaches
// ports from COM10 on.
std::wstring DeviceName(const std::string& path) {
  const std::wstring name =
      std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
  if (name.starts_with(L"\\\\.\\") || name.starts_with(L"\\\\?\\")) return name;
  return L"\\\\.\\" + name;
}

}  // namespace

OpenedPort OpenSerialPort(const std::string& path) {
  // Share mode 0: the port is ours alone, and a port another program holds fails with
  // ERROR_ACCESS_DENIED (ERROR_SHARING_VIOLATION on some drivers).
  HANDLE handle = CreateFileW(DeviceName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      OpenedPort opened;
      opened.fault = OpenFault::kBusy;
      return opened;
    }
    return CannotOpen(SystemMessage(error));
  }
  DCB saved{};
  saved.DCBlength = sizeof saved;
  COMMTIMEOUTS savedTimeouts{};
  if (!GetCommState(handle, &saved) || !GetCommTimeouts(handle, &savedTimeouts)) {
    CloseHandle(handle);
    return CannotOpen("not a serial port");
  }
  // 115200 8N1 without flow control. Best effort, as on Linux: a USB CDC display ignores
  // line coding, and a port that refuses a setting may still carry frames.
  DCB line = saved;
  line.BaudRate = CBR_115200;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  line.fBinary = TRUE;
  line.fParity = FALSE;
  line.fOutxCtsFlow = FALSE;
  line.fOutxDsrFlow = FALSE;
  line.fDtrControl = DTR_CONTROL_ENABLE;
  line.fRtsControl = RTS_CONTROL_ENABLE;
  line.fDsrSensitivity = FALSE;
  line.fOutX = FALSE;
  line.fInX = FALSE;
  line.fNull = FALSE;
  line.fAbortOnError = FALSE;
  SetCommState(handle, &line);
  // Reads return at once with what has arrived; a write gets 100 ms per byte + 500 ms.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = kWritePerByteMs;
  timeouts.WriteTotalTimeoutConstant = kWriteConstantMs;
  if (!SetCommTimeouts(handle, &timeouts)) {
    // Without the bound a write to a stuck display could block the worker for ever.
    const DWORD error = GetLastError();
    SetCommState(handle, &saved);
    CloseHandle(handle);
    return CannotOpen("cannot bound writes: " + SystemMessage(error));
  }
  OpenedPort opened;
  opened.port = std::make_unique<WindowsSerialPort>(handle, saved, savedTimeouts, timeouts);
  return opened;
}

}  // namespace quarnel
