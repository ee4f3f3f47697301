// SPDX-License-Identifier: GPL-3.0-or-later
// The provider's picture of the machine: devices of one class each, carrying sensors.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarnel::provider {

// Reads one sensor in the unit of its class (°C, RPM, W, %, MHz); nothing when the
// reading cannot be made.
using SensorRead = std::function<std::optional<double>()>;

struct Sensor {
  int sensorClass = 0;
  std::string name;
  SensorRead read;
  std::string source;  // where it reads from: chip, label and file
  // For a sensor whose source may change while it runs (another program's readings, taken
  // from whichever runs): where the last reading came from; source when not set.
  std::function<std::string()> liveSource;
  // The value read during the current refresh, so a sensor asked for twice between two
  // refreshes costs one read.
  std::uint64_t readGeneration = 0;
  std::optional<double> value;
  std::optional<double> minValue;
  std::optional<double> maxValue;
};

struct Device {
  int deviceClass = 0;
  std::string name;
  std::vector<Sensor> sensors;  // the first sensor of a class is its primary one
};

// Why a value is missing or which fallback was taken, for `quarneld --sensors` and the
// debug log. A warning is something the user asked for and did not get.
struct Note {
  bool warning = false;
  int deviceClass = 0;
  int sensorClass = 0;
  std::string text;
};

// Rate sources (utilisation, energy counters) sample at each refresh rather than on demand,
// so a window is open by the time the first reading is asked for.
using RefreshHook = std::function<void(std::chrono::nanoseconds now)>;
// Makes a rate source forget its last sample, so its next rate starts fresh.
using RestartHook = std::function<void()>;

// Values outside what the hardware can report in the class's unit are taken as a failed
// read (a driver's error value, a corrupt file), not passed on.
bool IsPlausible(int sensorClass, double value);

}  // namespace quarnel::provider
