#include "settings/settings_store.h"

#include <array>
#include <cstdint>
#include <system_error>
#include <utility>

namespace quarnel {
namespace {

using TftField = std::uint8_t TftConfig::*;

// The file's key order; the first-start file is written in it.
constexpr std::array<std::pair<std::string_view, TftField>, 12> kTftKeys{{
    {kKeyTftCtemp, &TftConfig::ctemp},
    {kKeyTftCfreq, &TftConfig::cfreq},
    {kKeyTftCtrpm, &TftConfig::ctrpm},
    {kKeyTftCpower, &TftConfig::cpower},
    {kKeyTftGtemp, &TftConfig::gtemp},
    {kKeyTftGfreq, &TftConfig::gfreq},
    {kKeyTftGtrpm, &TftConfig::gtrpm},
    {kKeyTftGpower, &TftConfig::gpower},
    {kKeyTftOpen, &TftConfig::open},
    {kKeyTftSpeed, &TftConfig::speed},
    {kKeyTftAnimation, &TftConfig::animation},
    {kKeyTftTurn, &TftConfig::turn},
}};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::uint8_t ParseSettingByte(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Only the low 8 bits survive, so counting modulo 256 gives the same byte as a full
  // conversion for any number of digits, without overflow.
  unsigned value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = (value * 10u + static_cast<unsigned>(text[i] - '0')) & 0xFFu;
  }
  if (negative) value = (0x100u - value) & 0xFFu;
  return static_cast<std::uint8_t>(value);
}

std::uint8_t ReadSettingByte(const IniFile& ini, std::string_view key) {
  return ParseSettingByte(ini.ReadValue(kSettingsSection, key));
}

bool WriteSettingByte(const IniFile& ini, std::string_view key, std::uint8_t value) {
  return ini.WriteValue(kSettingsSection, key, std::to_string(value));
}

LoadResult LoadSettings(IniFile& ini, const std::filesystem::path& path,
                        const std::function<void(std::uint8_t)>& registerAutoStart) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  ini.SetPath(path);
  LoadResult result;

  if (!exists) {
    result.firstStart = true;
    result.settings = kDefaultSettings;
    std::array<std::string, 14> texts;
    std::array<IniEntry, 14> entries;
    texts[0] = std::to_string(kDefaultSettings.temperatureUnit);
    entries[0] = {kKeyTemperature, texts[0]};
    texts[1] = std::to_string(kDefaultSettings.autoStart);
    entries[1] = {kKeyAutoStart, texts[1]};
    for (std::size_t i = 0; i < kTftKeys.size(); ++i) {
      texts[i + 2] = std::to_string(kDefaultSettings.tftConfig.*kTftKeys[i].second);
      entries[i + 2] = {kTftKeys[i].first, texts[i + 2]};
    }
    result.defaultsWritten = ini.WriteValues(kSettingsSection, entries);
    if (registerAutoStart) registerAutoStart(1);
    return result;
  }

  result.settings.temperatureUnit = ReadSettingByte(ini, kKeyTemperature);
  result.settings.autoStart = ReadSettingByte(ini, kKeyAutoStart);
  for (const auto& [key, field] : kTftKeys) {
    result.settings.tftConfig.*field = ReadSettingByte(ini, key);
  }
  result.settings.probeAllPorts =
      ParseSettingByte(ini.ReadValue(kLinuxSection, kKeyProbeAllPorts)) != 0;
  return result;
}

}  // namespace quarnel
