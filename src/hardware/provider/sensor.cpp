// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensor.h"

#include "sdk_abi.h"

namespace quarnel::provider {

bool IsPlausible(int sensorClass, double value) {
  struct Range {
    int sensorClass;
    double low;
    double high;
  };
  // Temperatures below -40 °C are error codes of drivers (-128, -273.15), not weather.
  static constexpr Range kRanges[] = {
      {sdk::kSensorTemperature, -40.0, 200.0}, {sdk::kSensorFan, 0.0, 30000.0},
      {sdk::kSensorPower, 0.0, 5000.0},        {sdk::kSensorUtilisation, 0.0, 100.0},
      {sdk::kSensorClock, 0.0, 20000.0},
  };
  for (const Range& range : kRanges) {
    if (range.sensorClass == sensorClass) return value >= range.low && value <= range.high;
  }
  return false;
}

}  // namespace quarnel::provider
