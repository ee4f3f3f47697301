// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/config_location.h"

#include <string>

#include "settings/app_settings.h"

namespace quarnel {

// Joins the settings folder, or the given override, with kSettingsFileName, for both platforms
// alike.
std::filesystem::path SettingsFilePath(const std::filesystem::path& overrideFolder) {
  return SettingsFolder(overrideFolder) / std::string(kSettingsFileName);
}

}  // namespace quarnel
