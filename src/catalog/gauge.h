// SPDX-License-Identifier: GPL-3.0-or-later
// The two temperature gauges of the monitor page, named where the worker and the page's
// controls speak of one of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel {

enum class Gauge : std::uint8_t {
  kCpu = 0,
  kGpu = 1,
};

inline constexpr Gauge kGauges[] = {Gauge::kCpu, Gauge::kGpu};

// The gauge's place in a per-gauge array, in the order of kGauges.
constexpr std::size_t GaugeIndex(Gauge gauge) { return static_cast<std::size_t>(gauge); }

}  // namespace quarnel
