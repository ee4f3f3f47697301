// SPDX-License-Identifier: GPL-3.0-or-later
// Notices that Setting.ini changed, whoever changed it: the other program, this one, a script
// or an editor (which writes a temporary file and renames it over the old one, so the file's
// folder is watched, not the file).
//
// Made for both kinds of event loop, like the device notices: the daemon polls Fd() with its
// other descriptors, the window wraps it in a socket notifier; either calls ReadPending()
// when it is readable. Nothing here runs a thread of its own.
#pragma once

#include <filesystem>
#include <string>

#include "text/unique_fd.h"

namespace quarnel {

class SettingsWatch {
 public:
  // Watches the folder of `file` (created when missing, as the first start would). When the
  // watch cannot be set up (no inotify, no folder), Fd() is -1 and `problem()` says why: the
  // program then goes on without following changes.
  explicit SettingsWatch(std::filesystem::path file);
  SettingsWatch(const SettingsWatch&) = delete;
  SettingsWatch& operator=(const SettingsWatch&) = delete;

  // Readable (POLLIN) when events wait; -1 without a watch.
  int Fd() const { return fd_.get(); }
  const std::string& problem() const { return problem_; }

  // Drains the waiting events without blocking. True when the file was written, replaced,
  // created or removed since the last call; other files of the folder (temporary files,
  // the writers' lock) do not count. Also true once when the folder itself went away and the
  // watch had to be set up again.
  bool ReadPending();

 private:
  void Watch();

  std::filesystem::path file_;
  std::string problem_;
  text::UniqueFd fd_{-1};
  int watch_ = -1;
};

}  // namespace quarnel
