// SPDX-License-Identifier: GPL-3.0-or-later
// Average power from a cumulative energy counter in microjoules (powercap energy_uj,
// hwmon energyN_input).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace quarnel::provider {

class EnergyPower {
 public:
  // maxRangeUj: the value after which the counter wraps to 0 (powercap
  // max_energy_range_uj); nothing when the counter does not wrap in practice.
  explicit EnergyPower(std::optional<std::uint64_t> maxRangeUj) : maxRange_(maxRangeUj) {}

  // Takes a counter sample at time now; a new figure is computed once at least the rate
  // window has passed since the previous sample used.
  void AddSample(std::uint64_t energyUj, std::chrono::nanoseconds now);
  // A failed or garbage read: the reading is absent until the next good window.
  void AddFailure();
  // Forgets the last sample and the figure, as at the start.
  void Restart() { *this = EnergyPower(maxRange_); }
  // True when a sample taken at now would be used: the caller skips the read otherwise
  // (a read of /proc/stat costs tens of microseconds on a large machine).
  bool IsDue(std::chrono::nanoseconds now) const;
  std::optional<double> Watts() const { return watts_; }

 private:
  std::optional<std::uint64_t> maxRange_;
  std::optional<std::uint64_t> base_;
  std::chrono::nanoseconds baseTime_{};
  std::optional<double> watts_;
};

}  // namespace quarnel::provider
