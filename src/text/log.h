// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' one log: a line on standard error (the journal for the service and the
// session) as "<program>: <category>: <text>", written whole so that lines from two threads
// never mix. Libraries do not print; they hand their problems to their caller, or to a log
// sink the caller gave them (whose default is this log).
#pragma once

#include <string_view>

namespace quarnel {

enum class LogCategory {
  kDevice,    // displays found, opened, removed, failing
  kSensors,   // the provider, its fallbacks and its notes
  kSettings,  // Setting.ini that cannot be read or written
  kUi,        // the window program's own troubles
};

// "device", "sensors", "settings", "ui".
std::string_view LogCategoryName(LogCategory category);

void LogLine(LogCategory category, std::string_view text);

// Lines that say why a fallback was taken: written only once turned on (--verbose), as
// "<program>: debug: <category>: <text>".
void EnableDebugLog(bool on);
bool DebugLogEnabled();
void DebugLine(LogCategory category, std::string_view text);

}  // namespace quarnel
