// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/sensor_settings.h"

#include "catalog/sensor_cycle.h"
#include "settings/app_settings.h"
#include "settings/atomic_file.h"
#include "settings/ini_encoding.h"
#include "settings/ini_text.h"
#include "text/bounded_file.h"

namespace quarnel {

std::string ReadSensorSettings(const std::filesystem::path& iniPath) {
  // The settings' own cap: a file the settings accept must give its sensor choices too.
  text::FileText file = text::ReadBoundedFile(iniPath, kMaxReadBytes);
  if (!file.ok()) return {};
  // Read as the settings are: a file saved by Windows as UTF-16 holds the same keys.
  const IniText decoded = DecodeIniBytes(std::move(file.text));
  const std::string& ini = decoded.text;
  std::string settings;
  const auto add = [&](const char* key) {
    const auto value = FindIniValue(ini, kLinuxSection, key);
    if (!value || value->empty() || value->find('\n') != std::string::npos) return;
    settings += std::string(key) + "=" + *value + "\n";
  };
  add("GPU");
  for (const SensorField& field : kSensorFields) add(field.sourceKey);
  return settings;
}

}  // namespace quarnel
