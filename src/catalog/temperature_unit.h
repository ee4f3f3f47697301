// SPDX-License-Identifier: GPL-3.0-or-later
// The temperature unit the user chose and its rules, read by the frames, the settings, the
// display page, the gauges and the settings popup.
#pragma once

#include <cstdint>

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

}  // namespace quarnel
