// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record and the names under which each byte is stored in Setting.ini.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "catalog/display_metrics.h"
#include "catalog/temperature_unit.h"

namespace quarnel {

// The autostart byte. Every byte is a value here too: one other than 0 and 1 is kept and
// stored unchanged, and neither the settings popup nor the autostart entry acts on it.
enum class AutoStart : std::uint8_t {
  kOff = 0,
  kOn = 1,
};

// Whether the byte is one of the two choices: only then does the popup's switch show it and
// turn it over, and only then is the autostart entry written or removed.
constexpr bool IsAutoStartChoice(AutoStart autoStart) {
  return autoStart == AutoStart::kOff || autoStart == AutoStart::kOn;
}

// The byte as Setting.ini stores it.
constexpr std::uint8_t AutoStartByte(AutoStart autoStart) {
  return static_cast<std::uint8_t>(autoStart);
}

// The switches of the rotation's values, in kRotationMetrics' order (RotationIndex), each
// stored under its row's settingsKey.
using RotationSwitches = std::array<std::uint8_t, kRotationMetricCount>;

// Every switch set to `value`.
constexpr RotationSwitches AllSwitches(std::uint8_t value) {
  RotationSwitches switches{};
  switches.fill(value);
  return switches;
}

// Display configuration: one byte per field in this fixed order, always handed over whole.
struct TftConfig {
  RotationSwitches shown{};
  std::uint8_t open = 0;
  std::uint8_t speed = 0;
  std::uint8_t animation = 0;
  std::uint8_t turn = 0;

  bool operator==(const TftConfig&) const = default;
};
static_assert(sizeof(TftConfig) == kRotationMetricCount + 4, "the record is its bytes");

struct AppSettings {
  TemperatureUnit temperatureUnit = TemperatureUnit::kFahrenheit;
  AutoStart autoStart = AutoStart::kOff;
  TftConfig tftConfig;
  // [QUARNEL LINUX] PROBE_ALL_PORTS: probe every serial port, not only the display's.
  bool probeAllPorts = false;
  // [QUARNEL LINUX] BLANK_WHEN_LOCKED: the display goes dark while the session is locked.
  bool blankWhenLocked = false;

  bool operator==(const AppSettings&) const = default;
};

inline constexpr std::string_view kSettingsSection = "QUARNEL SETTINGS";
inline constexpr std::string_view kSettingsFileName = "Setting.ini";
// Keys of this build only live in a section of their own; the profile readers of other
// builds never look there.
inline constexpr std::string_view kLinuxSection = "QUARNEL LINUX";
inline constexpr std::string_view kKeyProbeAllPorts = "PROBE_ALL_PORTS";
inline constexpr std::string_view kKeyBlankWhenLocked = "BLANK_WHEN_LOCKED";

// The key names are the file's contract with existing files, misspelling included.
inline constexpr std::string_view kKeyTemperature = "TEMPERATURE";
inline constexpr std::string_view kKeyAutoStart = "ATUO START";
// The rotation values' keys are the metric table's (DisplayMetric::settingsKey).
inline constexpr std::string_view kKeyTftOpen = "TFT_OPEN";
inline constexpr std::string_view kKeyTftSpeed = "TFT_SPEED";
inline constexpr std::string_view kKeyTftAnimation = "TFT_ANIMATION";
inline constexpr std::string_view kKeyTftTurn = "TFT_TURN";

// First-start values in memory; the same texts are written to a new file.
inline constexpr AppSettings kDefaultSettings{
    .temperatureUnit = TemperatureUnit::kCelsius,
    .autoStart = AutoStart::kOn,
    .tftConfig = {.shown = AllSwitches(1), .open = 1, .speed = 0, .animation = 1, .turn = 0},
};

}  // namespace quarnel
