// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/device_log.h"

#include "text/log.h"

namespace quarnel {

// Every line the device code logs goes to the shared program log under the device category.
void LogToStandardError(const std::string& line) { LogLine(LogCategory::kDevice, line); }

}  // namespace quarnel
