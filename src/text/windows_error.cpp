// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/windows_error.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quarnel::text {
namespace {

struct Mapping {
  DWORD error;
  int errnoValue;
};

// The C runtime's table (its _dosmaperr), with the codes of the calls this engine makes.
constexpr Mapping kMappings[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_FILENAME_EXCED_RANGE, ENOENT},
    // A name Windows cannot hold names no file either.
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EACCES},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES},
    {ERROR_CANNOT_MAKE, EACCES},
    {ERROR_DRIVE_LOCKED, EACCES},
    {ERROR_LOCK_FAILED, EACCES},
    {ERROR_UNABLE_TO_REMOVE_REPLACED, EACCES},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT, EACCES},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
};

// A linear search; 0 means no row, which works because no errno value is 0.
int Lookup(unsigned long error) {
  for (const Mapping& mapping : kMappings) {
    if (mapping.error == error) return mapping.errnoValue;
  }
  return 0;
}

}  // namespace

int ErrnoFromWindowsError(unsigned long error) {
  const int mapped = Lookup(error);
  // Unknown codes become EIO, so callers sorting by errno treat them as plain unreadable failures:
  // ERROR_PATH_NOT_FOUND gives ENOENT and so a missing file, anything unlisted gives EIO.
  return mapped != 0 ? mapped : EIO;
}

std::string WindowsSystemMessage(unsigned long error) {
  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
  // through the buffer argument, hence the cast of &text; language 0 lets the system pick.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // On failure the length is 0 and text may stay null, giving an empty message; the buffer is
  // allocated with LocalAlloc, so it goes back with LocalFree.
  std::string message(text != nullptr ? text : "", length);
  LocalFree(text);
  // The system's messages end in a full stop and a line end; ours are parts of a sentence.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

std::string WindowsErrorText(unsigned long error) {
  // Mapped codes are worded by strerror, as the Linux side words them; only unmapped codes take
  // the system message, and a code without one reads as "error N".
  if (const int mapped = Lookup(error); mapped != 0) return std::strerror(mapped);
  const std::string message = WindowsSystemMessage(error);
  return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace quarnel::text
