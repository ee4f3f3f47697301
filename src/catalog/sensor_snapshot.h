// SPDX-License-Identifier: GPL-3.0-or-later
// The latest sensor values, as the provider reported them (no range check, no reset).
#pragma once

namespace quarnel {

// Units: °C, RPM, MHz, percent, W. All 0.0 until a reading replaces them; a field keeps its
// last value when a later reading fails. cpuTemperature is -1.0 when the processor's
// sensor read exactly 0.0 and the provider has no processor-temperature operation.
struct SensorSnapshot {
  float cpuTemperature = 0.0f;
  float gpuTemperature = 0.0f;
  float cpuFan = 0.0f;
  float gpuFan = 0.0f;
  float cpuClock = 0.0f;
  float gpuClock = 0.0f;
  float cpuLoad = 0.0f;
  float gpuLoad = 0.0f;
  float cpuPower = 0.0f;
  float gpuPower = 0.0f;
#ifdef QUARNEL_PROOF_SNAPSHOT_FIELD
  QUARNEL_PROOF_SNAPSHOT_FIELD
#endif
};

}  // namespace quarnel
