// SPDX-License-Identifier: GPL-3.0-or-later
// Notices that Setting.ini changed, whoever changed it: the other program, this one, a script
// or an editor (which writes a temporary file and renames it over the old one, so the file's
// folder is watched, not the file).
//
// Made for both kinds of event loop, like the device notices: the daemon waits on Fd() with
// its other sources, the window wraps it in a socket notifier (on Windows an event
// notifier); either calls ReadPending() when it is ready. Nothing here runs a thread of its
// own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "text/wait_handle.h"

namespace quarnel {

class SettingsWatch {
 public:
  // Watches the folder of `file` (created when missing, as the first start would): with
  // inotify on Linux, with ReadDirectoryChangesW on Windows. When the watch cannot be set up
  // (no inotify, no folder), Fd() is kNoWaitHandle and `problem()` says why: the program
  // then goes on without following changes.
  explicit SettingsWatch(std::filesystem::path file);
  ~SettingsWatch();
  SettingsWatch(const SettingsWatch&) = delete;
  SettingsWatch& operator=(const SettingsWatch&) = delete;

  // Ready when events wait; kNoWaitHandle without a watch. Linux: an inotify descriptor,
  // readable (POLLIN). Windows: a manual-reset event, signalled, lowered by ReadPending().
  WaitHandle Fd() const;
  const std::string& problem() const { return problem_; }

  // Drains the waiting events without blocking. True when the file was written, replaced,
  // created or removed since the last call; other files of the folder (temporary files,
  // the writers' lock) do not count (on Windows the name is compared as the file system
  // does, without regard to case). Also true once when the folder itself went away and the
  // watch had to be set up again.
  bool ReadPending();

 private:
  struct Platform;
  void Watch();

  std::filesystem::path file_;
  std::string problem_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace quarnel
