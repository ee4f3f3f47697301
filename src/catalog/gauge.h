// SPDX-License-Identifier: GPL-3.0-or-later
// The temperature gauges of the monitor page, one per group of values, named where the
// worker and the page's controls speak of one of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalog/display_metrics.h"

namespace quarnel {

enum class Gauge : std::uint8_t {
  kCpu = 0,
  kGpu = 1,
};

inline constexpr Gauge kGauges[] = {Gauge::kCpu, Gauge::kGpu};

// The gauge's place in a per-gauge array, in the order of kGauges.
constexpr std::size_t GaugeIndex(Gauge gauge) { return static_cast<std::size_t>(gauge); }

// The gauge that shows a group's temperature.
constexpr Gauge GaugeOf(MetricGroup group) {
  switch (group) {
    case MetricGroup::kCpu: return Gauge::kCpu;
    case MetricGroup::kGpu: return Gauge::kGpu;
  }
  return Gauge::kCpu;
}

}  // namespace quarnel
