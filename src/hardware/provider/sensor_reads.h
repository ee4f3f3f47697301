// SPDX-License-Identifier: GPL-3.0-or-later
// Building blocks for sensor reads over sysfs files.
#pragma once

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

}  // namespace quarnel::provider
