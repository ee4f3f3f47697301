// SPDX-License-Identifier: GPL-3.0-or-later
#include "provider_settings.h"

#include "catalog/sensor_cycle.h"
#include "text/lines.h"
#include "value_parser.h"

namespace quarnel::provider {

ProviderSettings ParseProviderSettings(std::string_view text) {
  ProviderSettings settings;
  for (text::Line next; text::NextLine(text, next);) {
    const std::string_view line = next.content;
    const std::size_t equals = line.find('=');
    // Lines without '=' are skipped; key and value are trimmed, and an empty value sets nothing.
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (value.empty()) continue;
    if (key == "GPU") {
      // A repeated GPU line replaces the earlier one, so the last wins.
      settings.gpu = std::string(value);
      continue;
    }
    for (const SensorField& field : kSensorFields) {
      // Each field with a matching source key adds its own entry, so one key shared by several
      // fields sets all of them.
      if (key != field.sourceKey) continue;
      const std::size_t slash = value.find('/');
      // The value needs text on both sides of its first '/': "/x", "x" and "x/" are rejected, and
      // "a/b/c" splits into "a" and "b/c".
      if (slash == 0 || slash == std::string_view::npos || slash + 1 == value.size()) break;
      settings.sources.push_back({static_cast<int>(field.deviceClass),
                                  static_cast<int>(field.sensorClass), std::string(key),
                                  std::string(Trim(value.substr(0, slash))),
                                  std::string(Trim(value.substr(slash + 1)))});
    }
  }
  return settings;
}

}  // namespace quarnel::provider
