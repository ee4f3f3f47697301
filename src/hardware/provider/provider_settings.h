// SPDX-License-Identifier: GPL-3.0-or-later
// The user's choices for the provider, from Setting.ini's [QUARNEL LINUX] section as the
// loader passes them on: the GPU to show (GPU=<PCI slot>) and, per shown value, a source
// (CPU_TEMP_SOURCE=k10temp/Tccd1: an hwmon chip's name, then a channel's label or file
// stem such as "fan2").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarnel::provider {

struct SourcePin {
  int deviceClass = 0;
  int sensorClass = 0;
  std::string key;  // as written, for messages
  std::string chip;
  std::string channel;
};

struct ProviderSettings {
  std::string gpu;
  std::vector<SourcePin> sources;
};

// "KEY=VALUE" lines; unknown keys, empty values and values without a chip are ignored.
ProviderSettings ParseProviderSettings(std::string_view text);

}  // namespace quarnel::provider
