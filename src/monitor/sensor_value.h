// SPDX-License-Identifier: GPL-3.0-or-later
// Sensor floats become device values by truncation toward zero to 32 bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace quarnel {

// A plain cast of NaN or of a float beyond 32 bits is undefined behaviour; such readings
// (a provider glitch) become 0 or the nearest 32-bit value instead.
inline std::int32_t TruncateReading(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace quarnel
