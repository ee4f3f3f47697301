// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record and the names under which each byte is stored in Setting.ini.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarnel {

// The temperature unit byte. Like the turn, every byte is a value: one other than 0 and 1
// is kept and stored unchanged, and each of its users asks one of the checks below rather
// than testing the byte itself.
enum class TemperatureUnit : std::uint8_t {
  kFahrenheit = 0,
  kCelsius = 1,
};

// The display, and the display page's preview of it, know only the two units: any other
// byte sends no temperature and shows no tile.
constexpr bool IsDisplayUnit(TemperatureUnit unit) {
  return unit == TemperatureUnit::kFahrenheit || unit == TemperatureUnit::kCelsius;
}

// The window (the gauges, the settings popup) shows Fahrenheit for 0 and Celsius for every
// other byte.
constexpr bool ShowsFahrenheit(TemperatureUnit unit) {
  return unit == TemperatureUnit::kFahrenheit;
}

// The byte as Setting.ini stores it.
constexpr std::uint8_t UnitByte(TemperatureUnit unit) { return static_cast<std::uint8_t>(unit); }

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

// Display configuration: one byte per field in this fixed order, always handed over whole.
struct TftConfig {
  std::uint8_t ctemp = 0;
  std::uint8_t cfreq = 0;
  std::uint8_t ctrpm = 0;
  std::uint8_t cpower = 0;
  std::uint8_t gtemp = 0;
  std::uint8_t gfreq = 0;
  std::uint8_t gtrpm = 0;
  std::uint8_t gpower = 0;
  std::uint8_t open = 0;
  std::uint8_t speed = 0;
  std::uint8_t animation = 0;
  std::uint8_t turn = 0;

  bool operator==(const TftConfig&) const = default;
};
static_assert(sizeof(TftConfig) == 12);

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
inline constexpr std::string_view kKeyTftCtemp = "TFT_CTEMP";
inline constexpr std::string_view kKeyTftCfreq = "TFT_CFREQ";
inline constexpr std::string_view kKeyTftCtrpm = "TFT_CTRPM";
inline constexpr std::string_view kKeyTftCpower = "TFT_CPOWER";
inline constexpr std::string_view kKeyTftGtemp = "TFT_GTEMP";
inline constexpr std::string_view kKeyTftGfreq = "TFT_GFREQ";
inline constexpr std::string_view kKeyTftGtrpm = "TFT_GTRPM";
inline constexpr std::string_view kKeyTftGpower = "TFT_GPOWER";
inline constexpr std::string_view kKeyTftOpen = "TFT_OPEN";
inline constexpr std::string_view kKeyTftSpeed = "TFT_SPEED";
inline constexpr std::string_view kKeyTftAnimation = "TFT_ANIMATION";
inline constexpr std::string_view kKeyTftTurn = "TFT_TURN";

// First-start values in memory; the same texts are written to a new file.
inline constexpr AppSettings kDefaultSettings{
    .temperatureUnit = TemperatureUnit::kCelsius,
    .autoStart = AutoStart::kOn,
    .tftConfig = {.ctemp = 1,
                  .cfreq = 1,
                  .ctrpm = 1,
                  .cpower = 1,
                  .gtemp = 1,
                  .gfreq = 1,
                  .gtrpm = 1,
                  .gpower = 1,
                  .open = 1,
                  .speed = 0,
                  .animation = 1,
                  .turn = 0},
};

}  // namespace quarnel
