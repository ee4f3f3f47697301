// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives.
#pragma once

#include <filesystem>

namespace quarnel {

// Linux: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
// Windows: the user's roaming application data folder (%APPDATA%).
std::filesystem::path ConfigHome();

// Linux: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
// Windows: the user's local application data folder (%LOCALAPPDATA%).
std::filesystem::path CacheHome();

// `overrideFolder` when given (the programs' --config-dir), else
// Linux: ConfigHome()/quarnel;
// Windows: the running program's own folder when a file can be made there (a portable copy,
// a folder of the user's), else ConfigHome()/Quarnel (an installation in Program Files).
std::filesystem::path SettingsFolder(const std::filesystem::path& overrideFolder = {});

// SettingsFolder(overrideFolder)/Setting.ini.
std::filesystem::path SettingsFilePath(const std::filesystem::path& overrideFolder = {});

}  // namespace quarnel
