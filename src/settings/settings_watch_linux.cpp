// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace quarnel {
namespace {

// Writes that end (close after writing), renames onto the name (editors, our own atomic
// replacement), creation and removal; plain modifications are seen at their close.
constexpr std::uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
// The folder itself going (deleted or renamed away): the watch must be set up again.
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

SettingsWatch::SettingsWatch(std::filesystem::path file) : file_(std::move(file)) {
  fd_ = text::UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (fd_.get() < 0) {
    problem_ = std::string("settings changes are not followed: ") + std::strerror(errno);
    return;
  }
  Watch();
}

void SettingsWatch::Watch() {
  const std::filesystem::path folder =
      file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  watch_ = ::inotify_add_watch(fd_.get(), folder.c_str(), kFileEvents | kFolderEvents | IN_ONLYDIR);
  if (watch_ < 0) {
    problem_ = folder.string() + ": settings changes are not followed: " + std::strerror(errno);
  } else {
    problem_.clear();
  }
}

bool SettingsWatch::ReadPending() {
  if (fd_.get() < 0) return false;
  const std::string name = file_.filename().string();
  bool changed = false;
  bool rewatch = false;
  // Aligned as the kernel's records are.
  alignas(inotify_event) std::array<char, 16 * (sizeof(inotify_event) + 256)> buffer;
  for (;;) {
    const ssize_t length = ::read(fd_.get(), buffer.data(), buffer.size());
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    for (ssize_t offset = 0; offset < length;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + offset, sizeof(event));
      const char* eventName = buffer.data() + offset + sizeof(inotify_event);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) changed = true;  // lost events: assume a change
      if (event.wd != watch_) continue;
      if ((event.mask & kFolderEvents) != 0) {
        rewatch = true;
        continue;
      }
      if (event.len > 0 && name == eventName) changed = true;
    }
  }
  if (rewatch) {
    if (watch_ >= 0) ::inotify_rm_watch(fd_.get(), watch_);
    Watch();
    changed = true;
  }
  return changed;
}

}  // namespace quarnel
