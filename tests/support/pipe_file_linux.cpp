// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include "pipe_file.h"

namespace quarnel::testing {

PipeFile::PipeFile(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "pipe.png";
  // mkfifo fails if the name already exists or the folder is gone; path_ then stays empty, and the
  // destructor removes nothing.
  if (::mkfifo(path.c_str(), 0600) == 0) path_ = path;
}

PipeFile::~PipeFile() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove(path_, ignored);
}

}  // namespace quarnel::testing
