// SPDX-License-Identifier: GPL-3.0-or-later
#include "energy_power.h"

#include "rate_window.h"

namespace quarnel::provider {
namespace {
constexpr double kMaxWrapWatts = 5000.0;
}  // namespace

void EnergyPower::AddSample(std::uint64_t energyUj, std::chrono::nanoseconds now) {
  if (!IsDue(now)) return;
  if (base_) {
    const std::uint64_t before = *base_;
    const auto elapsedUs =
        std::chrono::duration_cast<std::chrono::duration<double, std::micro>>(now - baseTime_);
    std::optional<std::uint64_t> delta;
    if (energyUj >= before) {
      delta = energyUj - before;
    } else if (maxRange_ && before <= *maxRange_ && energyUj <= *maxRange_) {
      // A wrap, unless the way round the range implies more power than any package draws:
      // a counter that was reset (resume from suspend, driver reload) also goes backwards,
      // and taking that for a wrap would report kilowatts.
      const std::uint64_t wrapped = (*maxRange_ - before) + energyUj;
      if (static_cast<double>(wrapped) / elapsedUs.count() <= kMaxWrapWatts) delta = wrapped;
    }
    if (delta) {
      watts_ = static_cast<double>(*delta) / elapsedUs.count();
    } else {
      watts_.reset();
    }
  }
  base_ = energyUj;
  baseTime_ = now;
}

bool EnergyPower::IsDue(std::chrono::nanoseconds now) const {
  return !base_ || now - baseTime_ >= kMinimumRateWindow;
}

void EnergyPower::AddFailure() { watts_.reset(); }

}  // namespace quarnel::provider
