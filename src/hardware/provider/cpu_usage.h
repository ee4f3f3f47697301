// SPDX-License-Identifier: GPL-3.0-or-later
// Processor utilisation from the first line of /proc/stat.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quarnel::provider {

// The eight tick counters of the "cpu" line that make up the total: user, nice, system,
// idle, iowait, irq, softirq, steal. guest and guest_nice are left out because the kernel
// already counts them inside user and nice.
struct CpuTicks {
  std::array<std::uint64_t, 8> fields{};
};

// Parses the first line of /proc/stat ("cpu  ..."); older kernels give fewer than eight
// counters (missing ones count as 0), but at least four are needed.
std::optional<CpuTicks> ParseCpuTicks(std::string_view procStat);

class CpuUsage {
 public:
  // Takes a sample at time now. A new percentage is computed only when at least the rate
  // window has passed since the sample the last one was computed from.
  void AddSample(const CpuTicks& ticks, std::chrono::nanoseconds now);
  // A failed read of /proc/stat: the reading is absent until the next good window.
  void AddFailure();
  // Forgets the last sample and the percentage, as at the start.
  void Restart() { *this = CpuUsage(); }
  // True when a sample taken at now would be used: the caller skips the read otherwise
  // (a read of /proc/stat costs tens of microseconds on a large machine).
  bool IsDue(std::chrono::nanoseconds now) const;
  std::optional<double> Percent() const { return percent_; }

 private:
  std::optional<CpuTicks> base_;
  std::chrono::nanoseconds baseTime_{};
  std::optional<double> percent_;
};

}  // namespace quarnel::provider
