// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole file that may not be what its name promises. A FIFO, a device node or a
// directory put where a settings or system file belongs must never block the program or
// feed it endless bytes: it is refused, with a reason a user can act on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace quarnel::text {

enum class ReadFailure {
  kNone,
  kMissing,         // no such file (a dangling link included)
  kNotRegularFile,  // a FIFO, socket, device node or directory
  kTooLarge,        // more bytes than the caller allows
  kUnreadable,      // any other open or read error; see `error`
};

struct FileText {
  std::string text;
  ReadFailure failure = ReadFailure::kNone;
  int error = 0;  // errno of a kMissing or kUnreadable failure (Windows codes as their errno)

  bool ok() const { return failure == ReadFailure::kNone; }
};

// The bytes of `path`, at most `maxBytes` of them. The file is opened with O_NONBLOCK (so a
// FIFO without a writer cannot hold the open or the read), O_NOCTTY and O_CLOEXEC, and must
// be a regular file; sysfs and procfs attributes count as such whatever their stated size,
// and are read to their end. A file holding more than `maxBytes` is refused as a whole
// rather than cut, so a parser never sees half a file.
//
// On Windows a device name (NUL, COM5, "\\.\pipe\x") is refused before it is opened, and
// what is opened must be a file on a disk (GetFileType); the file is shared for reading,
// writing and deletion, so a writer's replacement never waits on a reader. A file another
// program holds without sharing it for reading is waited for a quarter of a second, then
// refused as unreadable.
FileText ReadBoundedFile(const std::filesystem::path& path, std::size_t maxBytes);

// "not a regular file", "too large", or the system's text for `error`; empty when `ok()`.
std::string DescribeReadFailure(const FileText& result);

}  // namespace quarnel::text
