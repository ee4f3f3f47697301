// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the provider knows about one machine (under one root folder): the devices
// with their sensors, and the memory. One instance per handle; not thread-safe, as the
// loader uses a handle from one thread at a time.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "memory_info.h"
#include "provider_settings.h"
#include "sensor.h"

namespace quarnel::provider {

class Machine {
 public:
  using Clock = std::function<std::chrono::nanoseconds()>;
  // clock: a monotonic time source; the steady clock when empty (tests pass their own).
  // settings: the user's choices (GPU, pinned sources); none by default.
  // asleep: the time the machine has spent asleep since it started (the platform's
  // TimeAsleep when empty).
  explicit Machine(const std::filesystem::path& root, Clock clock = {},
                   const ProviderSettings& settings = {}, Clock asleep = {});

  // Starts a new reading round: sensors read again when next asked, rates take a sample
  // when their window has passed. After the machine slept, rates start afresh: a rate over
  // the sleep would tell of the suspend and the resume, not of now.
  void Refresh();

  int DeviceCount() const { return static_cast<int>(devices_.size()); }
  const Device* DeviceAt(int device) const;
  // sensorClass sdk::kSensorAll counts every sensor of the device; -1 for no such device.
  int SensorCount(int device, int sensorClass) const;
  // The sensor's value for this round, nothing when it cannot be read; *sensor receives it.
  std::optional<double> Reading(int device, int index, int sensorClass,
                                const Sensor** sensor = nullptr);
  // The primary temperature of processor index (only 0 exists).
  std::optional<double> ProcessorTemperature(int processor);
  const MemoryInfo& Memory() const { return memory_; }
  // Why values are missing and which fallbacks were taken, found while building.
  const std::vector<Note>& Notes() const { return notes_; }

 private:
  Sensor* SensorAt(int device, int index, int sensorClass);

  Clock clock_;
  Clock asleep_;
  std::chrono::nanoseconds sleptBefore_{};
  std::vector<RefreshHook> hooks_;
  std::vector<RestartHook> restarts_;
  std::vector<Device> devices_;
  std::vector<Note> notes_;
  MemoryInfo memory_;
  std::uint64_t generation_ = 1;
};

}  // namespace quarnel::provider
