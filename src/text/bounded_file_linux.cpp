// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "text/unique_fd.h"

namespace quarnel::text {
namespace {

// From <linux/magic.h>, spelled out so the library needs no kernel headers.
constexpr long kSysfsMagic = 0x62656572;
constexpr long kProcMagic = 0x9fa0;

bool IsKernelAttributeFs(const struct statfs& fs) {
  return static_cast<long>(fs.f_type) == kSysfsMagic || static_cast<long>(fs.f_type) == kProcMagic;
}

// Kernel attribute files state a size (0 or 4096) unrelated to their text, and so does
// anything that is not a regular file; only a plain file's size can be trusted.
bool Acceptable(const struct stat& st, bool kernelFs) {
  if (S_ISDIR(st.st_mode)) return false;
  return S_ISREG(st.st_mode) || kernelFs;
}

FileText Failure(ReadFailure failure, int error = 0) {
  FileText result;
  result.failure = failure;
  result.error = error;
  return result;
}

FileText OpenFailure(int error) {
  return Failure(error == ENOENT || error == ENOTDIR ? ReadFailure::kMissing
                 : error == ENXIO || error == EISDIR ? ReadFailure::kNotRegularFile
                                                     : ReadFailure::kUnreadable,
                 error);
}

}  // namespace

FileText ReadBoundedFile(const std::filesystem::path& path, std::size_t maxBytes) {
  // Look before opening: opening a device node can have effects of its own (a tape rewinds,
  // a modem hangs up), so one is refused without ever being opened.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return OpenFailure(errno);
  struct statfs fsBefore {};
  const bool kernelFsBefore =
      ::statfs(path.c_str(), &fsBefore) == 0 && IsKernelAttributeFs(fsBefore);
  if (!Acceptable(before, kernelFsBefore)) return Failure(ReadFailure::kNotRegularFile);

  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return OpenFailure(errno);
  // The name may have been swapped between the look and the open: judge what was opened.
  struct stat st {};
  struct statfs fs {};
  if (::fstat(fd.get(), &st) != 0 || ::fstatfs(fd.get(), &fs) != 0) {
    return Failure(ReadFailure::kUnreadable, errno);
  }
  const bool kernelFs = IsKernelAttributeFs(fs);
  if (!Acceptable(st, kernelFs)) return Failure(ReadFailure::kNotRegularFile);
  const bool sizeKnown = S_ISREG(st.st_mode) && !kernelFs;
  if (sizeKnown && static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    return Failure(ReadFailure::kTooLarge);
  }

  FileText result;
  std::string& text = result.text;
  // One byte beyond the cap tells a file that is exactly at the cap from one above it.
  const std::size_t limit = maxBytes + 1;
  std::size_t capacity = sizeKnown ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
  if (capacity > limit) capacity = limit;
  text.resize(capacity);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (text.size() >= limit) break;
      text.resize(text.size() * 2 < limit ? text.size() * 2 : limit);
    }
    const ssize_t got = ::read(fd.get(), text.data() + used, text.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure(errno == EAGAIN ? ReadFailure::kNotRegularFile : ReadFailure::kUnreadable,
                     errno);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  if (used > maxBytes) return Failure(ReadFailure::kTooLarge);
  text.resize(used);
  return result;
}

}  // namespace quarnel::text
