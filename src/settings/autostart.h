// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the tray application with the desktop session: an XDG autostart entry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/app_settings.h"

namespace quarnel {

inline constexpr std::string_view kAutostartFileName = "Quarnel.desktop";

// ConfigHome()/autostart.
std::filesystem::path AutostartFolder();

// The program's own executable (/proc/self/exe); empty when it cannot be read.
std::filesystem::path RunningExecutablePath();

// The tray application beside `runningExecutable`: the entry always starts `quarnel`.
std::filesystem::path TrayExecutableBeside(const std::filesystem::path& runningExecutable);

// `path` as one quoted argument of an Exec value, escaped for the desktop-file string type
// as well (so a backslash in the path becomes four). Nothing when the path cannot be
// written in a desktop entry: not absolute, or not valid UTF-8, or holding control bytes
// other than tab and newline.
std::optional<std::string> QuoteDesktopExec(std::string_view path);

// The whole autostart entry that starts `trayExecutable`, with `--config-dir configDir`
// when a folder is given (made absolute: the session starts it elsewhere), or nothing as
// above.
std::optional<std::string> AutostartEntryText(const std::filesystem::path& trayExecutable,
                                              const std::filesystem::path& configDir = {});

// kOn writes the entry atomically (replacing an older one), kOff deletes it, any other byte
// changes nothing. True when the entry is now as asked (or the byte asked for nothing).
bool SetAutoStart(AutoStart value, const std::filesystem::path& trayExecutable,
                  const std::filesystem::path& autostartFolder = AutostartFolder(),
                  const std::filesystem::path& configDir = {});

// Whether the autostart entry exists in `autostartFolder`.
bool AutostartEntryExists(const std::filesystem::path& autostartFolder = AutostartFolder());

}  // namespace quarnel
