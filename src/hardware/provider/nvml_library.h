// SPDX-License-Identifier: GPL-3.0-or-later
// NVIDIA's management library, loaded at run time when an NVIDIA GPU is present and left
// alone otherwise: the provider links nothing of NVIDIA's.
//
// The library file is the platform's (NvmlLibraryFiles); the environment variable
// QUARNEL_NVML_LIBRARY names another file instead (tests point it at a fake library they
// build).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loadable_library.h"

namespace quarnel::provider {

class NvmlLibrary {
 public:
  // Loads the library and fetches its entry points, without initialising it (that talks to
  // the driver, which a suspended GPU should not see). Nothing when it is not there.
  static std::shared_ptr<NvmlLibrary> Open();
  ~NvmlLibrary();
  NvmlLibrary(const NvmlLibrary&) = delete;
  NvmlLibrary& operator=(const NvmlLibrary&) = delete;

  struct Gpu;  // an opaque device handle of the library
  // The GPU at the PCI address "0000:0a:00.0"; initialises the library on first use.
  Gpu* FindGpu(const std::string& pciAddress);
  // The library's GPUs in its own order, where the system names adapters without their PCI
  // address; initialises the library on first use. 0 when it cannot count them.
  int GpuCount();
  Gpu* GpuAt(int index);

  bool HasFanSpeed() const;
  std::optional<std::string> Name(Gpu* gpu) const;
  std::optional<double> TemperatureCelsius(Gpu* gpu) const;
  std::optional<double> GraphicsClockMhz(Gpu* gpu) const;
  std::optional<double> UtilisationPercent(Gpu* gpu) const;
  std::optional<double> PowerWatts(Gpu* gpu) const;
  std::optional<double> FanRpm(Gpu* gpu) const;

 private:
  struct Api;
  NvmlLibrary(std::unique_ptr<LoadableLibrary> module, std::unique_ptr<Api> api);
  bool EnsureInitialised();

  std::unique_ptr<LoadableLibrary> module_;
  std::unique_ptr<Api> api_;
  std::optional<bool> initialised_;
};

// Where the platform's driver puts the library, in the order to try; QUARNEL_NVML_LIBRARY
// alone when it is set.
std::vector<std::filesystem::path> NvmlLibraryFiles();

}  // namespace quarnel::provider
