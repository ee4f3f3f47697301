// SPDX-License-Identifier: GPL-3.0-or-later
// AMD's display library from the graphics driver (atiadlxx.dll), loaded at run time when an
// AMD GPU is present: the provider links nothing of AMD's. The readings come from the
// driver's power-management log, which Radeon RX 5000 and later GPUs keep; older GPUs
// answer nothing there and their values stay absent.
//
// QUARNEL_ADL_LIBRARY names another file instead of System32's (tests point it at a fake
// library they build).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu_readings.h"
#include "loadable_library.h"

namespace quarnel::provider {

class AdlLibrary {
 public:
  // Loads the library and opens a context of the driver's; nothing when either fails.
  static std::shared_ptr<AdlLibrary> Open();
  ~AdlLibrary();
  AdlLibrary(const AdlLibrary&) = delete;
  AdlLibrary& operator=(const AdlLibrary&) = delete;

  struct Gpu {
    int adapterIndex = 0;  // the library's index of the GPU's first display output
    std::string name;
  };
  // The AMD GPUs, once each, in the library's order (it lists every display output of a
  // GPU as an adapter of its own).
  const std::vector<Gpu>& Gpus() const { return gpus_; }

  // One reading of the power-management log; nothing when the log cannot be read (an older
  // GPU, a driver that refuses).
  std::optional<GpuReadings> Read(int adapterIndex) const;

 private:
  struct Api;
  AdlLibrary(std::unique_ptr<LoadableLibrary> module, std::unique_ptr<Api> api, void* context);
  void ListGpus();

  std::unique_ptr<LoadableLibrary> module_;
  std::unique_ptr<Api> api_;
  void* context_;
  std::vector<Gpu> gpus_;
};

}  // namespace quarnel::provider
