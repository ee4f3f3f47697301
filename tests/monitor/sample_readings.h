// SPDX-License-Identifier: GPL-3.0-or-later
// One sample of the ten sensor values for the monitor tests.
#pragma once

#include "catalog/sensor_snapshot.h"

namespace quarnel::test {

// Readings with fractions, so truncation and rounding both show.
inline constexpr SensorSnapshot kReadings = {.cpuTemperature = 45.7f,
                                             .gpuTemperature = 50.2f,
                                             .cpuFan = 1200.4f,
                                             .gpuFan = 1500.0f,
                                             .cpuClock = 3591.6f,
                                             .gpuClock = 1800.0f,
                                             .cpuLoad = 37.9f,
                                             .gpuLoad = 30.0f,
                                             .cpuPower = 65.5f,
                                             .gpuPower = 250.0f};

}  // namespace quarnel::test
