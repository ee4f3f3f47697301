// SPDX-License-Identifier: GPL-3.0-or-later
// The shortest span a rate is computed over. The worker refreshes five times in quick
// succession each cycle; deltas over a few microseconds would be noise, so a new rate is
// only published once this much time has passed since the last sample taken.
#pragma once

#include <chrono>

namespace quarnel::provider {
inline constexpr std::chrono::nanoseconds kMinimumRateWindow = std::chrono::milliseconds(500);
}  // namespace quarnel::provider
