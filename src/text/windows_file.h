// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces the Windows file code of the engine shares: one owner of a kernel handle, and
// the names that open a device rather than a file.
#pragma once

#include <windows.h>

#include <filesystem>
#include <utility>

namespace quarnel::text {

// One owner of a handle from CreateFileW and its kind: closed when the owner goes.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  ~UniqueHandle() { Close(); }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now; false when CloseHandle failed (for a written file: the data may be lost).
  bool Close() {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return handle == INVALID_HANDLE_VALUE || handle == nullptr || ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Whether opening `path` would reach a device instead of a file: the device namespace
// ("\\.\COM5", "\\?\COM5", "\\.\pipe\x") and the reserved DOS names (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, with any extension, in any folder: "C:\Quarnel\NUL.ini" is the null device).
// Opening a serial port raises its control lines and a pipe's server sees a client, so
// such a name is refused before it is ever opened.
bool NamesADevice(const std::filesystem::path& path);

}  // namespace quarnel::text
