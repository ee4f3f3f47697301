// SPDX-License-Identifier: GPL-3.0-or-later
#include "sysfs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "text/bounded_file.h"

namespace quarnel::provider {

SysfsFile::SysfsFile(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)),
      openError_(fd_.get() < 0 ? errno : 0) {
  // Kept open and read many times, so it stays a plain descriptor rather than the shared
  // bounded reader (which opens, reads and closes); it applies the same rule: a FIFO,
  // device or directory in a sensor's place is refused, never waited on.
  struct stat status = {};
  if (fd_.get() >= 0 && (::fstat(fd_.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
    openError_ = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    fd_ = text::UniqueFd(-1);
  }
}

std::optional<std::string> SysfsFile::Read(std::size_t maxBytes) const {
  if (fd_.get() < 0) return std::nullopt;
  std::string text;
  // Read into a buffer on the stack and keep only what came: /proc/cpuinfo is read every
  // cycle, and clearing a string's room before each read cost more than the read itself.
  char buffer[16384];
  // procfs files are generated in pieces, so keep reading until the end of the file.
  std::size_t chunk = std::min<std::size_t>(maxBytes, 4096);
  while (text.size() < maxBytes) {
    const std::size_t want = std::min(chunk, maxBytes - text.size());
    const ssize_t got = ::pread(fd_.get(), buffer, want, static_cast<off_t>(text.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // A sysfs attribute comes whole in one read; skip the second pread that would see EOF.
    if (maxBytes <= 4096 && static_cast<std::size_t>(got) < want) break;
    chunk = sizeof buffer;
  }
  return text;
}

std::optional<std::string> ReadTextOnce(const std::filesystem::path& path, std::size_t maxBytes) {
  text::FileText result = text::ReadBoundedFile(path, maxBytes);
  if (!result.ok()) return std::nullopt;
  return std::move(result.text);
}

}  // namespace quarnel::provider
