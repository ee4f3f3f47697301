// SPDX-License-Identifier: GPL-3.0-or-later
// Intel's graphics control library from the graphics driver (ControlLib.dll), loaded at run
// time where the driver has installed it: the provider links nothing of Intel's. Its power
// telemetry gives the temperature, clock and fans directly, and the power and load as
// counters whose change between two readings is the value.
//
// QUARNEL_IGCL_LIBRARY names another file instead of System32's (tests point it at a fake
// library they build).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu_engines.h"
#include "loadable_library.h"

namespace quarnel::provider {

class IgclLibrary {
 public:
  // Loads the library and initialises it; nothing when either fails.
  static std::shared_ptr<IgclLibrary> Open();
  ~IgclLibrary();
  IgclLibrary(const IgclLibrary&) = delete;
  IgclLibrary& operator=(const IgclLibrary&) = delete;

  struct Gpu {
    void* handle = nullptr;
    std::string name;
    AdapterLuid luid{};  // as DXGI names the adapter
  };
  const std::vector<Gpu>& Gpus() const { return gpus_; }

  // One telemetry reading, each value only where the GPU reports it.
  struct Telemetry {
    std::optional<double> seconds;  // the telemetry's own clock
    std::optional<double> temperatureCelsius;
    std::optional<double> graphicsClockMhz;
    std::optional<double> fanRpm;
    std::optional<double> energyJoules;  // counts up
    std::optional<double> busySeconds;   // time any engine was busy; counts up
  };
  std::optional<Telemetry> Read(void* gpu) const;

 private:
  struct Api;
  IgclLibrary(std::unique_ptr<LoadableLibrary> module, std::unique_ptr<Api> api, void* handle);
  void ListGpus();

  std::unique_ptr<LoadableLibrary> module_;
  std::unique_ptr<Api> api_;
  void* handle_;
  std::vector<Gpu> gpus_;
};

// The power and load of a GPU from two telemetry readings of its counters.
struct IgclRates {
  std::optional<double> powerWatts;
  std::optional<double> utilisationPercent;
};
IgclRates RatesBetween(const IgclLibrary::Telemetry& before, const IgclLibrary::Telemetry& after);

}  // namespace quarnel::provider
