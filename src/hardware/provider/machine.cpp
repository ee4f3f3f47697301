// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine.h"

#include "discovery.h"
#include "rate_window.h"
#include "sdk_abi.h"

namespace quarnel::provider {
namespace {

// The two clocks are read one after the other, so their difference wanders by the time
// between the reads; a growth shorter than a rate window is no sleep that distorts a rate.
constexpr std::chrono::nanoseconds kSleepNoticed = kMinimumRateWindow;

}  // namespace

Machine::Machine(const std::filesystem::path& root, Clock clock, const ProviderSettings& settings,
                 Clock asleep)
    : clock_(std::move(clock)), asleep_(std::move(asleep)), memory_(ReadMemoryInfo(root)) {
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::steady_clock::now().time_since_epoch());
    };
  }
  if (!asleep_) asleep_ = TimeAsleep;
  // The baseline, so the first Refresh measures sleep since construction.
  sleptBefore_ = asleep_();
  // Discovery fills hooks_, restarts_ and notes_ through the references handed to it.
  std::vector<Device> found = DiscoverDevices(root, settings, {hooks_, restarts_, notes_});
  // A device without sensors still names the processor, board or GPU in the inventory.
  for (Device& device : found) {
    if (!device.sensors.empty() || !device.name.empty()) devices_.push_back(std::move(device));
  }
}

void Machine::Refresh() {
  // A new generation makes every cached sensor value stale, so the next Reading calls read()
  // again.
  ++generation_;
  const std::chrono::nanoseconds slept = asleep_();
  // Restart hooks run before the refresh hooks, so rates start afresh and then take this round's
  // sample.
  if (slept - sleptBefore_ >= kSleepNoticed) {
    for (const RestartHook& restart : restarts_) restart();
  }
  sleptBefore_ = slept;
  // One clock reading shared by every hook of the round.
  const std::chrono::nanoseconds now = clock_();
  for (const RefreshHook& hook : hooks_) hook(now);
}

const Device* Machine::DeviceAt(int device) const {
  if (device < 0 || device >= DeviceCount()) return nullptr;
  return &devices_[static_cast<std::size_t>(device)];
}

int Machine::SensorCount(int device, int sensorClass) const {
  const Device* found = DeviceAt(device);
  // -1 tells a missing device apart from one with no sensors of the class.
  if (found == nullptr) return -1;
  if (sensorClass == sdk::kSensorAll) return static_cast<int>(found->sensors.size());
  int count = 0;
  for (const Sensor& sensor : found->sensors) count += sensor.sensorClass == sensorClass ? 1 : 0;
  return count;
}

// index counts only sensors of the class: index 1 with kSensorTemperature is the second
// temperature sensor, whatever sensors lie between.
Sensor* Machine::SensorAt(int device, int index, int sensorClass) {
  if (device < 0 || device >= DeviceCount() || index < 0) return nullptr;
  int seen = 0;
  for (Sensor& sensor : devices_[static_cast<std::size_t>(device)].sensors) {
    if (sensorClass != sdk::kSensorAll && sensor.sensorClass != sensorClass) continue;
    if (seen++ == index) return &sensor;
  }
  return nullptr;
}

std::optional<double> Machine::Reading(int device, int index, int sensorClass,
                                       const Sensor** sensorOut) {
  Sensor* sensor = SensorAt(device, index, sensorClass);
  if (sensorOut != nullptr) *sensorOut = sensor;
  if (sensor == nullptr) return std::nullopt;
  // Read at most once per round; later calls in the same round return the cached value.
  if (sensor->readGeneration != generation_) {
    sensor->readGeneration = generation_;
    sensor->value = sensor->read();
    // An implausible value becomes nothing and leaves the minimum and maximum untouched.
    if (sensor->value && !IsPlausible(sensor->sensorClass, *sensor->value)) sensor->value.reset();
    if (sensor->value) {
      const double value = *sensor->value;
      if (!sensor->minValue || value < *sensor->minValue) sensor->minValue = value;
      if (!sensor->maxValue || value > *sensor->maxValue) sensor->maxValue = value;
    }
  }
  return sensor->value;
}

std::optional<double> Machine::ProcessorTemperature(int processor) {
  if (processor != 0) return std::nullopt;
  for (int device = 0; device < DeviceCount(); ++device) {
    if (devices_[static_cast<std::size_t>(device)].deviceClass == sdk::kClassProcessor) {
      // Only the first processor device is used, with its first temperature sensor.
      return Reading(device, 0, sdk::kSensorTemperature);
    }
  }
  return std::nullopt;
}

}  // namespace quarnel::provider
