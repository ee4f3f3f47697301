// SPDX-License-Identifier: GPL-3.0-or-later
// A pipe with a file name, which a program that opens it for reading would wait on for a
// writer. Linux: a FIFO in the given folder; Windows: a named pipe in the system's pipe
// namespace (\\.\pipe\...), open for as long as the object lives.
#pragma once

#include <filesystem>

namespace quarnel::testing {

class PipeFile {
 public:
  // `folder` is where the pipe goes where the file system holds pipes; the path is empty
  // when none could be made.
  explicit PipeFile(const std::filesystem::path& folder);
  ~PipeFile();
  PipeFile(const PipeFile&) = delete;
  PipeFile& operator=(const PipeFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  void* handle_ = nullptr;  // the pipe's server end on Windows
};

}  // namespace quarnel::testing
