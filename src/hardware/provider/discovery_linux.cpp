// SPDX-License-Identifier: GPL-3.0-or-later
#include <time.h>

#include "device_builders.h"
#include "discovery.h"

namespace quarnel::provider {
namespace {

// Turns the clock's seconds and nanoseconds into one duration, so readings of two different clocks
// can be subtracted from each other.
std::chrono::nanoseconds Read(clockid_t id) {
  timespec now{};
  clock_gettime(id, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

std::vector<Device> DiscoverDevices(const std::filesystem::path& root,
                                    const ProviderSettings& settings, DiscoveryOutput output) {
  // The context lists the hwmon chips once for every builder and appends hooks, restart hooks and
  // notes straight into the caller's vectors. Pins are applied only after every device is built,
  // since they rank sources over the whole list.
  BuildContext context(root, output.hooks, output.restarts, output.notes, settings);
  std::vector<Device> found;
  found.push_back(BuildProcessor(context));
  found.push_back(BuildMainboard(context));
  for (Device& device : BuildDisplayAdapters(context)) found.push_back(std::move(device));
  for (Device& device : BuildStorage(context)) found.push_back(std::move(device));
  ApplySourcePins(context, found);
  return found;
}

std::chrono::nanoseconds TimeAsleep() {
  // CLOCK_BOOTTIME keeps counting during suspend while CLOCK_MONOTONIC stops, so their difference
  // is the time asleep. For example, 100 s since boot with 30 s suspended gives 100 − 70 = 30 s.
  const auto awake = Read(CLOCK_MONOTONIC);
  return Read(CLOCK_BOOTTIME) - awake;
}

}  // namespace quarnel::provider
