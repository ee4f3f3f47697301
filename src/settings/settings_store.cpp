#include "settings/settings_store.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "settings/atomic_file.h"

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

bool WriteSettingByte(const IniFile& ini, std::string_view key, std::uint8_t value) {
  std::string problem;
  if (ini.WriteValue(kSettingsSection, key, std::to_string(value), &problem)) return true;
  std::fprintf(stderr, "%s: settings not saved: %s\n", program_invocation_short_name,
               problem.c_str());
  return false;
}

LoadResult LoadSettings(IniFile& ini, const std::filesystem::path& path,
                        const std::function<void(std::uint8_t)>& registerAutoStart) {
  ini.SetPath(path);
  RemoveStaleTemporaryFiles(path);
  LoadResult result;

  std::array<std::string_view, 14> keys{kKeyTemperature, kKeyAutoStart};
  for (std::size_t i = 0; i < kTftKeys.size(); ++i) keys[i + 2] = kTftKeys[i].first;
  const IniValues read = ini.ReadValues(kSettingsSection, keys);
  if (!read.problem.empty()) {
    result.settings = kDefaultSettings;
    result.problem = read.problem + "; going on with the defaults and leaving the file as it is";
    return result;
  }

  if (read.fileMissing) {
    result.firstStart = true;
    result.settings = kDefaultSettings;
    // Only a program that registers the entry may say autostart is on: quarneld's own start
    // is its user unit, and a file it writes is read by the window program later.
    if (!registerAutoStart) result.settings.autoStart = 0;
    std::array<std::string, 14> texts;
    std::array<IniEntry, 14> entries;
    texts[0] = std::to_string(kDefaultSettings.temperatureUnit);
    entries[0] = {kKeyTemperature, texts[0]};
    texts[1] = std::to_string(result.settings.autoStart);
    entries[1] = {kKeyAutoStart, texts[1]};
    for (std::size_t i = 0; i < kTftKeys.size(); ++i) {
      texts[i + 2] = std::to_string(kDefaultSettings.tftConfig.*kTftKeys[i].second);
      entries[i + 2] = {kTftKeys[i].first, texts[i + 2]};
    }
    result.defaultsWritten = ini.WriteValues(kSettingsSection, entries, &result.problem);
    if (registerAutoStart) registerAutoStart(1);
    return result;
  }

  auto byte = [&](std::size_t i) { return ParseSettingByte(read.values[i].value_or("")); };
  result.settings.temperatureUnit = byte(0);
  result.settings.autoStart = byte(1);
  for (std::size_t i = 0; i < kTftKeys.size(); ++i) {
    result.settings.tftConfig.*kTftKeys[i].second = byte(i + 2);
  }
  result.settings.probeAllPorts =
      ParseSettingByte(ini.ReadValue(kLinuxSection, kKeyProbeAllPorts)) != 0;
  return result;
}

}  // namespace quarnel
