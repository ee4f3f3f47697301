// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "text/unique_fd.h"

namespace quarnel {
namespace {

// Writes that end (close after writing), renames onto the name (editors, our own atomic
// replacement), creation and removal; plain modifications are seen at their close.
constexpr std::uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
// The folder itself going (deleted or renamed away): the watch must be set up again.
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

struct SettingsWatch::Platform {
  text::UniqueFd fd{-1};
  int watch = -1;
};

SettingsWatch::SettingsWatch(std::filesystem::path file)
    : file_(std::move(file)), platform_(std::make_unique<Platform>()) {
  platform_->fd = text::UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (platform_->fd.get() < 0) {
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
  platform_->watch = ::inotify_add_watch(platform_->fd.get(), folder.c_str(),
                                         kFileEvents | kFolderEvents | IN_ONLYDIR);
  if (platform_->watch < 0) {
    problem_ = folder.string() + ": settings changes are not followed: " + std::strerror(errno);
  } else {
    problem_.clear();
  }
}

SettingsWatch::~SettingsWatch() = default;

WaitHandle SettingsWatch::Fd() const { return platform_->fd.get(); }

bool SettingsWatch::ReadPending() {
  if (platform_->fd.get() < 0) return false;
  const std::string name = file_.filename().string();
  bool changed = false;
  bool rewatch = false;
  // Aligned as the kernel's records are.
  alignas(inotify_event) std::array<char, 16 * (sizeof(inotify_event) + 256)> buffer;
  for (;;) {
    const ssize_t length = ::read(platform_->fd.get(), buffer.data(), buffer.size());
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    for (ssize_t offset = 0; offset < length;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + offset, sizeof(event));
      const char* eventName = buffer.data() + offset + sizeof(inotify_event);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) changed = true;  // lost events: assume a change
      if (event.wd != platform_->watch) continue;
      if ((event.mask & kFolderEvents) != 0) {
        rewatch = true;
        continue;
      }
      if (event.len > 0 && name == eventName) changed = true;
    }
  }
  if (rewatch) {
    if (platform_->watch >= 0) ::inotify_rm_watch(platform_->fd.get(), platform_->watch);
    Watch();
    changed = true;
  }
  return changed;
}

}  // namespace quarnel
