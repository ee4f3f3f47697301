// SPDX-License-Identifier: GPL-3.0-or-later
// A sysfs or procfs file opened once and re-read from offset 0 on every reading, so that
// a refresh costs one pread and no path lookup.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "text/unique_fd.h"

namespace quarnel::provider {

class SysfsFile {
 public:
  explicit SysfsFile(const std::filesystem::path& path);
  SysfsFile(const SysfsFile&) = delete;
  SysfsFile& operator=(const SysfsFile&) = delete;

  bool IsOpen() const { return fd_.get() >= 0; }
  // errno of the failed open (EACCES for a root-only file), 0 when open.
  int OpenError() const { return openError_; }

  // The file's text, at most maxBytes of it; nothing when the file could not be opened or
  // the read failed (EIO, ENODATA, EACCES, EISDIR, ...).
  std::optional<std::string> Read(std::size_t maxBytes = 4096) const;

 private:
  text::UniqueFd fd_;
  int openError_ = 0;
};

// Opens, reads and closes: for texts read once (names, models, udev records). A file larger
// than maxBytes, or one that is not a regular file, gives nothing.
std::optional<std::string> ReadTextOnce(const std::filesystem::path& path,
                                        std::size_t maxBytes = 65536);

}  // namespace quarnel::provider
