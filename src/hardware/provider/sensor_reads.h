// SPDX-License-Identifier: GPL-3.0-or-later
// Building blocks for sensor reads over sysfs files.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "sensor.h"
#include "sysfs_file.h"

namespace quarnel::provider {

// A read of an integer file divided by divisor (1000 for m°C, 1e6 for µW, ...); nothing
// when the file cannot be opened now.
std::optional<SensorRead> ScaledFileRead(const std::filesystem::path& path, double divisor);

// The highest of several integer files divided by divisor (the hottest core or package);
// files that fail are left out, and nothing when all fail. Nothing when none opens now.
std::optional<SensorRead> HottestFileRead(const std::vector<std::filesystem::path>& paths,
                                          double divisor);

// One read of an integer file divided by divisor, opened and closed: for choices made at
// start-up ("is this fan spinning?").
std::optional<double> ReadScaledOnce(const std::filesystem::path& path, double divisor);

// A device's runtime-power state (power/runtime_status), read once per monitor cycle and
// shared by every reading of the device. A read of a suspended GPU's sensors wakes it, so
// each of its readings asks first; but the state is a sysfs read of its own, and a cycle
// asks for up to five values of one GPU within microseconds.
//
// The provider sees refreshes, not cycles (a cycle refreshes once per sensor class). A
// cycle asks each reading at most once, so a reading that asks again begins the next cycle
// and the state is read anew. A rate sampled only every few cycles could still be served a
// state from an earlier cycle that way, so a state read longer than kStateKept before the
// current refresh is read anew whoever asks, and a machine that slept forgets it.
class RuntimePower {
 public:
  // A cycle's readings come within microseconds of each other; the shortest pace between
  // cycles is far above this.
  static constexpr std::chrono::nanoseconds kStateKept = std::chrono::milliseconds(100);

  explicit RuntimePower(const std::filesystem::path& statusFile) : file_(statusFile) {}

  // A reading, or a rate's sampling, that asks before it touches the device: the number it
  // asks with.
  int AddAsker();
  // True while the device is suspended or suspending (a read then would resume it). A
  // device without the file, or a failed read, counts as awake.
  bool Suspended(int asker);
  // Reads the state now, for the choices made at start-up; the first cycle reads it again.
  bool SuspendedNow();
  // Called at every refresh, before anything asks.
  void Refreshed(std::chrono::nanoseconds now) { now_ = now; }
  // The next question reads the file (after the machine slept).
  void Forget() { known_ = false; }

 private:
  bool Read();

  SysfsFile file_;
  std::vector<bool> served_;
  bool known_ = false;
  bool suspended_ = false;
  std::chrono::nanoseconds now_{};
  std::chrono::nanoseconds readAt_{};
};

// The inner read, skipped (absent) while the device is suspended.
SensorRead UnlessSuspended(const std::shared_ptr<RuntimePower>& power, SensorRead inner);

}  // namespace quarnel::provider
