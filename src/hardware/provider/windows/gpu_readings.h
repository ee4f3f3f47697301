// SPDX-License-Identifier: GPL-3.0-or-later
// One reading of a GPU's values from its vendor's library, each only where the GPU reports
// it.
#pragma once

#include <optional>

namespace quarnel::provider {

struct GpuReadings {
  std::optional<double> temperatureCelsius;
  std::optional<double> graphicsClockMhz;
  std::optional<double> utilisationPercent;
  std::optional<double> powerWatts;
  std::optional<double> fanRpm;
};

}  // namespace quarnel::provider
