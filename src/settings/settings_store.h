// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and storing the settings record in Setting.ini.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/app_settings.h"
#include "settings/ini_file.h"

namespace quarnel {

// A value text read as a base-10 integer the way the C library reads one (leading blanks,
// optional sign, digits up to the first non-digit, 0 when there are none), of which the low
// 8 bits are kept: "-1" gives 255, "256" gives 0, "2x" gives 2.
std::uint8_t ParseSettingByte(std::string_view text);

// A change by the user: the byte as "%d" under `key`. `current` is the whole record as the
// program now holds it (this change included): when the file has gone since the start, or
// lacks keys of the record (empty, no section, cut short), those are written from it, so
// the next start does not read every missing key as 0.
// False when the file could not be written, with the reason, naming the file, in `problem`
// (when given) for the caller to tell; the caller goes on with the value in memory.
bool WriteSettingByte(const IniFile& ini, std::string_view key, std::uint8_t value,
                      const AppSettings& current, std::string* problem = nullptr);

struct LoadResult {
  AppSettings settings;
  bool firstStart = false;       // there was no file: defaults were used
  bool defaultsWritten = false;  // first start only: the new file is on disk
  // Why the file was not used or not written, naming it: the settings are then the defaults
  // in memory, and an existing file is left as it is. Empty when all went well.
  std::string problem;
};

// Points `ini` at `path`, removes temporary files that killed writers left beside it, and
// reads the fourteen keys in one read of the file. Without a file, all defaults go into the
// new file in one atomic write and `registerAutoStart` (when given) is called with 1; without
// `registerAutoStart` no entry exists, so the new file says autostart is off. With a file
// nothing is written and a missing key reads as 0. A file that is there but cannot be
// used (a FIFO, device or folder in its place, too large, unreadable) gives the defaults in
// memory and a `problem`, and is never overwritten.
LoadResult LoadSettings(IniFile& ini, const std::filesystem::path& path,
                        const std::function<void(std::uint8_t)>& registerAutoStart = {});

// The record as the file holds it now, for following changes made while a program runs:
// nothing (and no file written) when the file is missing or cannot be used, or when it is not
// a whole settings file: a key of the record missing or empty, as in an empty file, one
// without its section, or one cut short (a writer's half-done moment, a full disk). Unlike
// the start, which reads a missing key as 0, a live change must not apply such a moment.
// The reason is in `problem` for all but the missing file.
std::optional<AppSettings> ReadSettingsFile(const IniFile& ini, std::string* problem = nullptr);

}  // namespace quarnel
