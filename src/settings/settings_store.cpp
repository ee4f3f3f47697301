#include "settings/settings_store.h"

#include <array>
#include <cstdint>
#include <utility>

#include "device/display_metrics.h"
#include "settings/atomic_file.h"

namespace quarnel {
namespace {

using TftField = std::uint8_t TftConfig::*;

// The file's key order; the first-start file is written in it: the rotation's switches in
// slot order, then the bytes that apply to the whole display.
constexpr std::pair<std::string_view, TftField> kDisplayKeys[] = {
    {kKeyTftOpen, &TftConfig::open},
    {kKeyTftSpeed, &TftConfig::speed},
    {kKeyTftAnimation, &TftConfig::animation},
    {kKeyTftTurn, &TftConfig::turn},
};
constexpr auto kTftKeys = [] {
  std::array<std::pair<std::string_view, TftField>, kRotationMetricCount + std::size(kDisplayKeys)>
      keys{};
  std::size_t next = 0;
  for (const DisplayMetric* metric : kRotationMetrics)
    keys[next++] = {metric->settingsKey, metric->flag};
  for (const auto& key : kDisplayKeys) keys[next++] = key;
  return keys;
}();
static_assert(kTftKeys.size() == sizeof(TftConfig), "every byte of the record has its key");

// The unit and autostart keys come first, then the record's.
constexpr std::size_t kKeyCount = 2 + kTftKeys.size();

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

bool WriteSettingByte(const IniFile& ini, std::string_view key, std::uint8_t value,
                      std::string* problem) {
  std::string why;
  if (ini.WriteValue(kSettingsSection, key, std::to_string(value), &why)) return true;
  if (problem != nullptr) *problem = "not saved: " + why;
  return false;
}

LoadResult LoadSettings(IniFile& ini, const std::filesystem::path& path,
                        const std::function<void(std::uint8_t)>& registerAutoStart) {
  ini.SetPath(path);
  RemoveStaleTemporaryFiles(path);
  LoadResult result;

  std::array<std::string_view, kKeyCount> keys{kKeyTemperature, kKeyAutoStart};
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
    std::array<std::string, kKeyCount> texts;
    std::array<IniEntry, kKeyCount> entries;
    texts[0] = std::to_string(UnitByte(kDefaultSettings.temperatureUnit));
    entries[0] = {kKeyTemperature, texts[0]};
    texts[1] = std::to_string(kDefaultSettings.autoStart);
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
  result.settings.temperatureUnit = TemperatureUnit{byte(0)};
  result.settings.autoStart = byte(1);
  for (std::size_t i = 0; i < kTftKeys.size(); ++i) {
    result.settings.tftConfig.*kTftKeys[i].second = byte(i + 2);
  }
  result.settings.probeAllPorts =
      ParseSettingByte(ini.ReadValue(kLinuxSection, kKeyProbeAllPorts)) != 0;
  result.settings.blankWhenLocked =
      ParseSettingByte(ini.ReadValue(kLinuxSection, kKeyBlankWhenLocked)) != 0;
  return result;
}

}  // namespace quarnel
