// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the settings reader and editor: any bytes as Setting.ini must be read
// without a crash, and an edit must keep what it was asked to write readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/app_settings.h"
#include "settings/ini_text.h"
#include "settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace quarnel;

  for (std::string_view key : {kKeyTemperature, kKeyAutoStart, kKeyTftTurn}) {
    if (auto value = FindIniValue(text, kSettingsSection, key)) ParseSettingByte(*value);
  }

  const IniEntry entries[] = {{kKeyTftSpeed, "2"}, {kKeyAutoStart, "0"}};
  const std::string edited = SetIniValues(text, kSettingsSection, entries);
  // What was just written must read back, whatever the file held before.
  if (FindIniValue(edited, kSettingsSection, kKeyTftSpeed) != std::optional<std::string>("2") ||
      FindIniValue(edited, kSettingsSection, kKeyAutoStart) != std::optional<std::string>("0")) {
    std::abort();
  }
  return 0;
}
