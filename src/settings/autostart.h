// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the tray application with the desktop session: an XDG autostart entry on Linux,
// a value of the user's Run key on Windows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/app_settings.h"

namespace quarnel {

inline constexpr std::string_view kAutostartFileName = "Quarnel.desktop";
// The Run key's value on Windows.
inline constexpr std::wstring_view kAutostartValueName = L"Quarnel";

// Where the entry goes. Linux: ConfigHome()/autostart. Windows: the Run key, as a path
// below HKEY_CURRENT_USER ("Software\Microsoft\Windows\CurrentVersion\Run"): the user's
// own, so no administrator rights are needed.
std::filesystem::path AutostartFolder();

// The program's own executable (/proc/self/exe, GetModuleFileNameW); empty when it cannot
// be read.
std::filesystem::path RunningExecutablePath();

// The tray application beside `runningExecutable`: the entry always starts `quarnel`
// (`quarnel.exe`).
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
//
// On Windows the entry is the REG_SZ value "Quarnel" of the key `autostartFolder` below
// HKEY_CURRENT_USER: the command, with the program's path quoted (and `--config-dir`
// as on Linux), read back by the system as the command line parser does. A path that is
// not absolute writes nothing.
bool SetAutoStart(AutoStart value, const std::filesystem::path& trayExecutable,
                  const std::filesystem::path& autostartFolder = AutostartFolder(),
                  const std::filesystem::path& configDir = {});

// The autostart byte a first start takes: kOn, unless the setup program recorded that its
// "Start with Windows" box was unticked (the DWORD "AutoStart" = 0 under
// HKEY_CURRENT_USER\Software\Quarnel, kInstallerChoiceKey), so that the program's first
// start does not write the Run value the user declined. Linux has no installer: kOn.
inline constexpr std::wstring_view kInstallerChoiceKey = L"Software\\Quarnel";
AutoStart FirstStartAutoStart();

// Whether the autostart entry exists in `autostartFolder` (on Windows: the value in the key).
bool AutostartEntryExists(const std::filesystem::path& autostartFolder = AutostartFolder());

}  // namespace quarnel
