// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives.
#pragma once

#include <filesystem>

namespace quarnel {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::filesystem::path ConfigHome();

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::filesystem::path CacheHome();

// `overrideFolder` when given (the programs' --config-dir), else ConfigHome()/quarnel.
std::filesystem::path SettingsFolder(const std::filesystem::path& overrideFolder = {});

// SettingsFolder(overrideFolder)/Setting.ini.
std::filesystem::path SettingsFilePath(const std::filesystem::path& overrideFolder = {});

}  // namespace quarnel
