// SPDX-License-Identifier: GPL-3.0-or-later
// Where the worker's readings come from: CSystemInfo on a real machine, a scripted source in
// tests. The worker is its only user once it runs.
#pragma once

#include "catalog/sensor_classes.h"
#include "catalog/sensor_cycle.h"
#include "catalog/sensor_snapshot.h"
#include "hardware/system_info.h"

namespace quarnel {

class SensorSource {
 public:
  virtual ~SensorSource() = default;
  virtual void ReadSensors(SensorClass sensorClass) = 0;
  virtual SensorSnapshot snapshot() const = 0;
  // False while the field holds no reading, so its 0 means "absent", not a measured zero.
  // A source that cannot tell calls every value found.
  virtual bool Found(const SensorField& /*field*/) const { return true; }
  // Looks for the machine's sensors again (a chip or GPU came or went); called by the
  // worker between its readings. A source with a fixed set of sensors ignores it.
  virtual void Rediscover() {}
};

class SystemInfoSensors : public SensorSource {
 public:
  explicit SystemInfoSensors(CSystemInfo& info) : info_(info) {}
  void ReadSensors(SensorClass sensorClass) override { info_.ReadSensors(sensorClass); }
  SensorSnapshot snapshot() const override { return info_.snapshot(); }
  bool Found(const SensorField& field) const override { return info_.StoredFrom(field); }
  void Rediscover() override { info_.Rediscover(); }

 private:
  CSystemInfo& info_;
};

}  // namespace quarnel
