// Where the worker's readings come from: CSystemInfo on a real machine, a scripted source in
// tests. The worker is its only user once it runs.
#pragma once

#include "hardware/sensor_classes.h"
#include "hardware/sensor_snapshot.h"
#include "hardware/system_info.h"

namespace quarnel {

class SensorSource {
 public:
  virtual ~SensorSource() = default;
  virtual void ReadSensors(SensorClass sensorClass) = 0;
  virtual SensorSnapshot snapshot() const = 0;
};

class SystemInfoSensors : public SensorSource {
 public:
  explicit SystemInfoSensors(CSystemInfo& info) : info_(info) {}
  void ReadSensors(SensorClass sensorClass) override { info_.ReadSensors(sensorClass); }
  SensorSnapshot snapshot() const override { return info_.snapshot(); }

 private:
  CSystemInfo& info_;
};

}  // namespace quarnel
