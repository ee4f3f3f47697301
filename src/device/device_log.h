// SPDX-License-Identifier: GPL-3.0-or-later
// Where the device code says what happened to a display: opened, removed, a failed write.
// The programs log to standard error (the journal for the service and the session); tests
// collect the lines.
#pragma once

#include <functional>
#include <string>

namespace quarnel {

using DeviceLog = std::function<void(const std::string& line)>;

// The program's log, category device (text/log.h).
void LogToStandardError(const std::string& line);

}  // namespace quarnel
