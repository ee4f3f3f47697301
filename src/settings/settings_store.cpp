// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_store.h"

#include "settings/autostart.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "catalog/display_metrics.h"
#include "settings/atomic_file.h"
#include "settings/autostart.h"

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
  std::array<std::string_view, kRotationMetricCount + std::size(kDisplayKeys)> keys{};
  std::size_t next = 0;
  for (const DisplayMetric* metric : kRotationMetrics) keys[next++] = metric->settingsKey;
  for (const auto& key : kDisplayKeys) keys[next++] = key.first;
  return keys;
}();
static_assert(kTftKeys.size() == sizeof(TftConfig), "every byte of the record has its key");

// The record's byte `i` in the file's key order.
std::uint8_t& RecordByte(TftConfig& config, std::size_t i) {
  if (i < kRotationMetricCount) return config.shown[i];
  return config.*kDisplayKeys[i - kRotationMetricCount].second;
}
std::uint8_t RecordByte(const TftConfig& config, std::size_t i) {
  return i < kRotationMetricCount ? config.shown[i]
                                  : config.*kDisplayKeys[i - kRotationMetricCount].second;
}

// The unit and autostart keys come first, then the record's.
constexpr std::size_t kKeyCount = 2 + kTftKeys.size();

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The record as the file's entries, in the file's key order; `texts` holds the
// value texts the entries point at.
std::array<IniEntry, kKeyCount> RecordEntries(const AppSettings& settings,
                                              std::array<std::string, kKeyCount>& texts) {
  std::array<IniEntry, kKeyCount> entries;
  texts[0] = std::to_string(UnitByte(settings.temperatureUnit));
  entries[0] = {kKeyTemperature, texts[0]};
  texts[1] = std::to_string(AutoStartByte(settings.autoStart));
  entries[1] = {kKeyAutoStart, texts[1]};
  for (std::size_t i = 0; i < kTftKeys.size(); ++i) {
    texts[i + 2] = std::to_string(RecordByte(settings.tftConfig, i));
    entries[i + 2] = {kTftKeys[i], texts[i + 2]};
  }
  return entries;
}

// The record's keys in the file's order.
std::array<std::string_view, kKeyCount> RecordKeys() {
  std::array<std::string_view, kKeyCount> keys{kKeyTemperature, kKeyAutoStart};
  for (std::size_t i = 0; i < kTftKeys.size(); ++i) keys[i + 2] = kTftKeys[i];
  return keys;
}

// The record from one read of its keys; a missing key reads as 0.
AppSettings RecordFrom(const IniFile& ini, const IniValues& read) {
  AppSettings settings;
  auto byte = [&](std::size_t i) { return ParseSettingByte(read.values[i].value_or("")); };
  settings.temperatureUnit = TemperatureUnit{byte(0)};
  settings.autoStart = AutoStart{byte(1)};
  for (std::size_t i = 0; i < kTftKeys.size(); ++i) {
    RecordByte(settings.tftConfig, i) = byte(i + 2);
  }
  settings.probeAllPorts = ParseSettingByte(ini.ReadValue(kLinuxSection, kKeyProbeAllPorts)) != 0;
  settings.blankWhenLocked =
      ParseSettingByte(ini.ReadValue(kLinuxSection, kKeyBlankWhenLocked)) != 0;
  return settings;
}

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
                      const AppSettings& current, std::string* problem) {
  std::array<std::string, kKeyCount> texts;
  const auto whole = RecordEntries(current, texts);
  const std::string text = std::to_string(value);
  const IniEntry change{key, text};
  std::string why;
  if (ini.WriteValues(kSettingsSection, std::span(&change, 1), &why, whole)) return true;
  if (problem != nullptr) *problem = std::move(why);
  return false;
}

LoadResult LoadSettings(IniFile& ini, const std::filesystem::path& path,
                        const std::function<void(std::uint8_t)>& registerAutoStart) {
  ini.SetPath(path);
  RemoveStaleTemporaryFiles(path);
  LoadResult result;

  const IniValues read = ini.ReadValues(kSettingsSection, RecordKeys());
  if (!read.problem.empty()) {
    result.settings = kDefaultSettings;
    result.problem = read.problem + "; going on with the defaults and leaving the file as it is";
    return result;
  }

  if (read.fileMissing) {
    result.firstStart = true;
    result.settings = kDefaultSettings;
    // Only a program that registers the entry may say autostart is on: quarneld's own start
    // is its user unit, and a file it writes is read by the window program later. An
    // installer's declined autostart holds too.
    result.settings.autoStart = registerAutoStart ? FirstStartAutoStart() : AutoStart::kOff;
    std::array<std::string, kKeyCount> texts;
    const auto entries = RecordEntries(result.settings, texts);
    result.defaultsWritten = ini.WriteValues(kSettingsSection, entries, &result.problem);
    if (registerAutoStart && result.settings.autoStart == AutoStart::kOn) {
      registerAutoStart(AutoStartByte(AutoStart::kOn));
    }
    return result;
  }

  result.settings = RecordFrom(ini, read);
  return result;
}

std::optional<AppSettings> ReadSettingsFile(const IniFile& ini, std::string* problem) {
  const IniValues read = ini.ReadValues(kSettingsSection, RecordKeys());
  if (!read.problem.empty() && problem != nullptr) *problem = read.problem;
  if (read.fileMissing || !read.problem.empty()) return std::nullopt;
  for (const auto& value : read.values) {
    if (!value || value->empty()) {
      if (problem != nullptr) {
        *problem = ini.Path().string() + " is not a whole settings file (empty, without [" +
                   std::string(kSettingsSection) + "] or cut short)";
      }
      return std::nullopt;
    }
  }
  return RecordFrom(ini, read);
}

}  // namespace quarnel
