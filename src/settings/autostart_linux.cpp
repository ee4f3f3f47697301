// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/autostart.h"

#include <system_error>

#include "settings/atomic_file.h"
#include "settings/config_location.h"

namespace quarnel {

// Linux side of autostart: the entry is the desktop file kAutostartFileName in
// ConfigHome()/autostart, and the running program is found through the /proc/self/exe link.
// SetAutoStart builds the entry with AutostartEntryText and writes it through
// ReplaceFileAtomically, or removes the file, while AutostartEntryExists only checks that the file
// is there.
std::filesystem::path AutostartFolder() { return ConfigHome() / "autostart"; }

std::filesystem::path RunningExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A failed read gives an empty path instead of an error.
  return ec ? std::filesystem::path() : path;
}

std::filesystem::path TrayExecutableBeside(const std::filesystem::path& runningExecutable) {
  return runningExecutable.parent_path() / "quarnel";
}

AutoStart FirstStartAutoStart() { return AutoStart::kOn; }

bool AutostartEntryExists(const std::filesystem::path& autostartFolder) {
  std::error_code ec;
  // Any error while looking, such as a folder that cannot be searched, counts as no entry.
  return std::filesystem::exists(autostartFolder / std::string(kAutostartFileName), ec);
}

bool SetAutoStart(AutoStart value, const std::filesystem::path& trayExecutable,
                  const std::filesystem::path& autostartFolder,
                  const std::filesystem::path& configDir) {
  const std::filesystem::path entry = autostartFolder / std::string(kAutostartFileName);
  if (value == AutoStart::kOn) {
    const auto text = AutostartEntryText(trayExecutable, configDir);
    // False both when the path cannot be written into a desktop entry and when the write fails.
    return text && ReplaceFileAtomically(entry, *text).written;
  }
  if (value == AutoStart::kOff) {
    std::error_code ec;
    // remove reports no error for a file that was never there, so turning autostart off twice
    // still succeeds.
    std::filesystem::remove(entry, ec);
    return !ec;
  }
  return true;
}

}  // namespace quarnel
