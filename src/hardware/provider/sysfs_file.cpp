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
  struct stat status {};
  if (fd_.get() >= 0 && (::fstat(fd_.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
    openError_ = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    fd_ = text::UniqueFd(-1);
  }
}

std::optional<std::string> SysfsFile::Read(std::size_t maxBytes) const {
  if (fd_.get() < 0) return std::nullopt;
  std::string text;
  // procfs files are generated in pieces, so keep reading until the end of the file.
  std::size_t chunk = maxBytes < 4096 ? maxBytes : 4096;
  while (text.size() < maxBytes) {
    const std::size_t offset = text.size();
    const std::size_t want = std::min(chunk, maxBytes - offset);
    text.resize(offset + want);
    const ssize_t got = ::pread(fd_.get(), text.data() + offset, want, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) {
        text.resize(offset);
        continue;
      }
      return std::nullopt;
    }
    text.resize(offset + static_cast<std::size_t>(got));
    if (got == 0) break;
    // A sysfs attribute comes whole in one read; skip the second pread that would see EOF.
    if (maxBytes <= 4096 && static_cast<std::size_t>(got) < want) break;
    chunk = 16384;
  }
  return text;
}

std::optional<std::string> ReadTextOnce(const std::filesystem::path& path, std::size_t maxBytes) {
  text::FileText result = text::ReadBoundedFile(path, maxBytes);
  if (!result.ok()) return std::nullopt;
  return std::move(result.text);
}

}  // namespace quarnel::provider
