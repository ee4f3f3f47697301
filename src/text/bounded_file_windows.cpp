// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/bounded_file.h"

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "text/windows_error.h"
#include "text/windows_file.h"

namespace quarnel::text {
namespace {

FileText Failure(ReadFailure failure, int error = 0) {
  FileText result;
  result.failure = failure;
  result.error = error;
  return result;
}

FileText OpenFailure(DWORD error) {
  const int mapped = ErrnoFromWindowsError(error);
  return Failure(
      mapped == ENOENT || mapped == ENOTDIR ? ReadFailure::kMissing : ReadFailure::kUnreadable,
      mapped);
}

// Reads no more than fits a DWORD at a time.
constexpr std::size_t kMaxChunk = 1u << 30;

// How long an open waits for a program that holds the file without sharing it for reading
// (an editor saving, a virus scanner, a backup): such holds are brief, and failing at once
// would make a program starting just then go on with its defaults.
constexpr std::chrono::milliseconds kBusyWait{250};

HANDLE OpenForReading(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + kBusyWait;
  for (;;) {
    // Sharing delete as well as write, so a writer's atomic replacement is never held up by
    // this read.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = ::GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) ||
        std::chrono::steady_clock::now() >= deadline) {
      return INVALID_HANDLE_VALUE;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

FileText ReadBoundedFile(const std::filesystem::path& path, std::size_t maxBytes) {
  // Look before opening: a device name is refused without ever being opened, and a folder
  // cannot be opened as a file at all (the system says "access denied", which would
  // misname the problem).
  if (NamesADevice(path)) return Failure(ReadFailure::kNotRegularFile);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return OpenFailure(::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Failure(ReadFailure::kNotRegularFile);

  UniqueHandle file(OpenForReading(path));
  if (!file.valid()) return OpenFailure(::GetLastError());
  // The name may have been swapped between the look and the open, or lead through a link
  // to a device: judge what was opened.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return Failure(ReadFailure::kNotRegularFile);
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file.get(), &info) == 0) {
    return Failure(ReadFailure::kUnreadable, ErrnoFromWindowsError(::GetLastError()));
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Failure(ReadFailure::kNotRegularFile);
  }
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > maxBytes) return Failure(ReadFailure::kTooLarge);

  FileText result;
  std::string& text = result.text;
  // One byte beyond the stated size tells a file that grew past the cap since the look.
  const std::size_t limit = maxBytes + 1;
  text.resize(static_cast<std::size_t>(size) + 1 < limit ? static_cast<std::size_t>(size) + 1
                                                         : limit);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (text.size() >= limit) break;
      text.resize(text.size() * 2 < limit ? text.size() * 2 : limit);
    }
    const std::size_t want = text.size() - used < kMaxChunk ? text.size() - used : kMaxChunk;
    DWORD got = 0;
    if (::ReadFile(file.get(), text.data() + used, static_cast<DWORD>(want), &got, nullptr) == 0) {
      return Failure(ReadFailure::kUnreadable, ErrnoFromWindowsError(::GetLastError()));
    }
    if (got == 0) break;
    used += got;
  }
  if (used > maxBytes) return Failure(ReadFailure::kTooLarge);
  text.resize(used);
  return result;
}

}  // namespace quarnel::text
