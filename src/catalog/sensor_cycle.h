// SPDX-License-Identifier: GPL-3.0-or-later
// The one description of the sensor cycle: which sensor classes a cycle reads and in what
// order, and the snapshot fields with the device and sensor class that feed each, its
// unit and the Setting.ini key that pins its source. The worker, `quarneld --sensors`,
// CSystemInfo::ReadSensors and the provider's source pinning all read it from here.
// Header-only and free of anything but the class codes, so the provider can use it too.
#pragma once

#include "catalog/sensor_classes.h"
#include "catalog/sensor_snapshot.h"

namespace quarnel {

// The order of one cycle's readings; the worker shows each group right after its reading.
inline constexpr SensorClass kSensorCycle[] = {SensorClass::Utilisation, SensorClass::Clock,
                                               SensorClass::Fan, SensorClass::Power,
                                               SensorClass::Temperature};

// The snapshot member a field reads. (Named, so that every clang-format version lays out the
// member pointer alike.)
using SnapshotValue = float SensorSnapshot::*;

struct SensorField {
  const char* key;    // the field's name, also its key in `quarneld --sensors --json`
  const char* label;  // as `quarneld --sensors` prints it
  const char* unit;
  int decimals;      // as printed
  bool signedValue;  // temperatures print with a sign, as `sensors` prints them
  DeviceClass deviceClass;
  SensorClass sensorClass;
  SnapshotValue value;
  const char* sourceKey;  // in Setting.ini's [QUARNEL LINUX]: "chip/label" or "chip/file"
};

// In snapshot order; within one sensor class the processor's field comes first.
inline constexpr SensorField kSensorFields[] = {
    {"cpuTemperature", "CPU temperature", "°C", 1, true, DeviceClass::Processor,
     SensorClass::Temperature, &SensorSnapshot::cpuTemperature, "CPU_TEMP_SOURCE"},
    {"gpuTemperature", "GPU temperature", "°C", 1, true, DeviceClass::DisplayAdapter,
     SensorClass::Temperature, &SensorSnapshot::gpuTemperature, "GPU_TEMP_SOURCE"},
    {"cpuFan", "CPU fan", "RPM", 0, false, DeviceClass::Mainboard, SensorClass::Fan,
     &SensorSnapshot::cpuFan, "CPU_FAN_SOURCE"},
    {"gpuFan", "GPU fan", "RPM", 0, false, DeviceClass::DisplayAdapter, SensorClass::Fan,
     &SensorSnapshot::gpuFan, "GPU_FAN_SOURCE"},
    {"cpuClock", "CPU clock", "MHz", 0, false, DeviceClass::Processor, SensorClass::Clock,
     &SensorSnapshot::cpuClock, "CPU_CLOCK_SOURCE"},
    {"gpuClock", "GPU clock", "MHz", 0, false, DeviceClass::DisplayAdapter, SensorClass::Clock,
     &SensorSnapshot::gpuClock, "GPU_CLOCK_SOURCE"},
    {"cpuLoad", "CPU load", "%", 1, false, DeviceClass::Processor, SensorClass::Utilisation,
     &SensorSnapshot::cpuLoad, "CPU_LOAD_SOURCE"},
    {"gpuLoad", "GPU load", "%", 1, false, DeviceClass::DisplayAdapter, SensorClass::Utilisation,
     &SensorSnapshot::gpuLoad, "GPU_LOAD_SOURCE"},
    {"cpuPower", "CPU power", "W", 2, false, DeviceClass::Processor, SensorClass::Power,
     &SensorSnapshot::cpuPower, "CPU_POWER_SOURCE"},
    {"gpuPower", "GPU power", "W", 2, false, DeviceClass::DisplayAdapter, SensorClass::Power,
     &SensorSnapshot::gpuPower, "GPU_POWER_SOURCE"},
#ifdef QUARNEL_PROOF_SENSOR_FIELD
    QUARNEL_PROOF_SENSOR_FIELD
#endif
};

// The field a (device class, sensor class) pair feeds; null for a pair that feeds none
// (drives, other classes), which is never read in a cycle.
constexpr const SensorField* FindSensorField(int deviceClass, int sensorClass) {
  for (const SensorField& field : kSensorFields) {
    if (static_cast<int>(field.deviceClass) == deviceClass &&
        static_cast<int>(field.sensorClass) == sensorClass) {
      return &field;
    }
  }
  return nullptr;
}

}  // namespace quarnel
