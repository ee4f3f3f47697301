// The engine's log lines on stderr: warnings always, debug lines (why a fallback was taken)
// only once turned on (quarneld --verbose).
#pragma once

#include <string_view>

namespace quarnel {

void EnableDebugLog(bool on);
bool DebugLogEnabled();
// One line "quarnel: debug: <text>" when the debug log is on.
void DebugLog(std::string_view text);
// One line "quarnel: <text>", always.
void WarningLog(std::string_view text);

}  // namespace quarnel
