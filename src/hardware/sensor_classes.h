// SPDX-License-Identifier: GPL-3.0-or-later
// The provider's device and sensor class codes that Quarnel reads.
#pragma once

#include "hardware/provider/sdk_abi.h"

namespace quarnel {

enum class DeviceClass : int {
  Processor = sdk::kClassProcessor,
  Storage = sdk::kClassStorage,
  DisplayAdapter = sdk::kClassDisplayAdapter,
  Mainboard = sdk::kClassMainboard,
};

enum class SensorClass : int {
  Temperature = sdk::kSensorTemperature,  // °C
  Fan = sdk::kSensorFan,                  // RPM
  Power = sdk::kSensorPower,              // W
  Utilisation = sdk::kSensorUtilisation,  // percent
  Clock = sdk::kSensorClock,              // MHz
};

}  // namespace quarnel
