// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's half of the machine model: where devices and their sensors are found, and
// how long the machine has slept. One implementation per platform, chosen by the build
// (discovery_linux.cpp reads sysfs and procfs under the root folder; the Windows one asks
// the system and the sensor programs its owner runs).
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

#include "provider_settings.h"
#include "sensor.h"

namespace quarnel::provider {

// What the machine keeps from finding its devices: the rate sources' refresh and restart
// hooks, and why values are missing.
struct DiscoveryOutput {
  std::vector<RefreshHook>& hooks;
  std::vector<RestartHook>& restarts;
  std::vector<Note>& notes;
};

// Every device found, in the order the loader is to see them (a device without sensors
// still names itself in the inventory; one without either is dropped by the caller).
std::vector<Device> DiscoverDevices(const std::filesystem::path& root,
                                    const ProviderSettings& settings, DiscoveryOutput output);

// The time the machine has spent asleep since it started; it grows across a suspend.
std::chrono::nanoseconds TimeAsleep();

}  // namespace quarnel::provider
