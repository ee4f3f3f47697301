// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_readings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "sdk_abi.h"
#include "sensor.h"
#include "value_parser.h"

namespace quarnel::provider {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool Contains(std::string_view text, std::string_view part) {
  return Lower(text).find(part) != std::string::npos;
}

struct Preference {
  HardwareKind kind;
  int sensorClass;
  std::initializer_list<const char*> labels;  // lower case, exact, in order
};

// The labels HWiNFO and LibreHardwareMonitor give the value that stands for the whole part;
// per-core values only when nothing else is there.
const Preference kPreferences[] = {
    {HardwareKind::kProcessor,
     sdk::kSensorTemperature,
     {"cpu package", "core (tctl/tdie)", "cpu (tctl/tdie)", "core (tdie)", "cpu die (average)",
      "core (tctl)", "cpu (tctl)", "cpu", "core max", "core average"}},
    {HardwareKind::kProcessor,
     sdk::kSensorPower,
     {"cpu package power", "package", "cpu package", "cpu ppt", "package power"}},
    {HardwareKind::kProcessor, sdk::kSensorClock, {"core (average effective clock)"}},
    {HardwareKind::kProcessor, sdk::kSensorUtilisation, {"total cpu usage", "cpu total"}},
    {HardwareKind::kGpu,
     sdk::kSensorTemperature,
     {"gpu temperature", "gpu core", "gpu", "gpu edge"}},
    {HardwareKind::kGpu, sdk::kSensorPower, {"gpu power", "gpu package", "total board power"}},
    {HardwareKind::kGpu, sdk::kSensorClock, {"gpu clock", "gpu core"}},
    {HardwareKind::kGpu, sdk::kSensorUtilisation, {"gpu core load", "gpu core", "gpu d3d usage"}},
};

bool IsOffset(const ProgramReading& reading) { return Contains(reading.label, "distance"); }

bool Matches(const ProgramReading& reading, HardwareKind kind, int sensorClass) {
  // The processor's fan hangs on the board's chip, or on a laptop's embedded controller
  // that the programs do not place; never on a GPU.
  const bool kindMatches = sensorClass == sdk::kSensorFan && kind == HardwareKind::kProcessor
                               ? reading.kind != HardwareKind::kGpu
                               : reading.kind == kind;
  return kindMatches && reading.sensorClass == sensorClass && !IsOffset(reading) &&
         IsPlausible(sensorClass, reading.value);
}

}  // namespace

std::optional<std::size_t> ChooseReading(const std::vector<ProgramReading>& readings,
                                         HardwareKind kind, int sensorClass) {
  for (const Preference& preference : kPreferences) {
    if (preference.kind != kind || preference.sensorClass != sensorClass) continue;
    for (const char* label : preference.labels) {
      for (std::size_t i = 0; i < readings.size(); ++i) {
        if (Matches(readings[i], kind, sensorClass) && Lower(readings[i].label) == label) return i;
      }
    }
  }
  // Fans: the board's chip carries the processor's fan ("CPU", "CPU Fan", "CPU_OPT").
  if (sensorClass == sdk::kSensorFan) {
    for (std::size_t i = 0; i < readings.size(); ++i) {
      const bool named = kind != HardwareKind::kProcessor || Contains(readings[i].label, "cpu");
      if (Matches(readings[i], kind, sensorClass) && named) return i;
    }
    for (std::size_t i = 0; i < readings.size(); ++i) {
      if (Matches(readings[i], kind, sensorClass) && readings[i].value > 0.0) return i;
    }
  }
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (Matches(readings[i], kind, sensorClass)) return i;
  }
  return std::nullopt;
}

std::optional<double> ParseProgramValue(std::string_view text, int sensorClass) {
  text = Trim(text);
  std::size_t end = 0;
  while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                               text[end] == '-' || text[end] == '.' || text[end] == ',')) {
    ++end;
  }
  // The programs write numbers in the user's locale: "54,0" in much of Europe. Neither
  // writes a thousands separator.
  std::string number(text.substr(0, end));
  std::replace(number.begin(), number.end(), ',', '.');
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  const std::string_view unit = Trim(text.substr(end));
  if (sensorClass == sdk::kSensorTemperature && !unit.empty() && unit.back() == 'F') {
    value = (value - 32.0) * 5.0 / 9.0;
  }
  return value;
}

}  // namespace quarnel::provider
