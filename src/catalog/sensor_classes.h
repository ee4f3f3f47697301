// SPDX-License-Identifier: GPL-3.0-or-later
// The device and sensor class codes: the numbers the sensor provider's interface uses for
// them (sdk_abi.h takes its constants from here), and the only ones Quarnel reads.
#pragma once

namespace quarnel {

enum class DeviceClass : int {
  Processor = 4,
  Storage = 16,
  DisplayAdapter = 32,
  Mainboard = 1024,
};

enum class SensorClass : int {
  Temperature = 0x2000,  // °C
  Fan = 0x3000,          // RPM
  Power = 0x5000,        // W
  Utilisation = 0xE000,  // percent
  Clock = 0xF000,        // MHz
};

}  // namespace quarnel
