// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/config_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quarnel {
namespace {

// Linux base folders: ConfigHome and CacheHome take their XDG variable when it is absolute, else a
// folder under the home folder. The home folder is $HOME when absolute, then the password entry of
// the real user id, then "/". SettingsFolder returns a given override unchanged, else
// ConfigHome()/quarnel.
std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  // 16384 bytes for the entry's strings; a longer entry makes getpwuid_r fail, and "/" is used.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "/";
}

}  // namespace

std::filesystem::path ConfigHome() {
  // Relative values are invalid by the base-directory rules and must be ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return xdg;
  }
  return HomeFolder() / ".config";
}

std::filesystem::path CacheHome() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return xdg;
  }
  return HomeFolder() / ".cache";
}

std::filesystem::path SettingsFolder(const std::filesystem::path& overrideFolder) {
  if (!overrideFolder.empty()) return overrideFolder;
  return ConfigHome() / "quarnel";
}

}  // namespace quarnel
