// SPDX-License-Identifier: GPL-3.0-or-later
// Each builder finds one kind of device under the root folder and gives it the sensors it
// can read there. Devices come back even without sensors; the machine keeps only those
// that carry at least one.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "hwmon.h"
#include "nvml_library.h"
#include "provider_settings.h"
#include "sensor.h"
#include "sensor_reads.h"

namespace quarnel::provider {

class BuildContext {
 public:
  BuildContext(std::filesystem::path root, std::vector<RefreshHook>& hooks,
               std::vector<RestartHook>& restarts, std::vector<Note>& notes,
               const ProviderSettings& settings)
      : root_(std::move(root)),
        chips_(ListHwmonChips(root_)),
        hooks_(hooks),
        restarts_(restarts),
        notes_(notes),
        settings_(settings) {}

  const std::filesystem::path& Root() const { return root_; }
  const std::vector<HwmonChip>& Chips() const { return chips_; }
  void AddRefreshHook(RefreshHook hook) { hooks_.push_back(std::move(hook)); }
  // A rate source's restart, for after the machine slept.
  void AddRestartHook(RestartHook hook) { restarts_.push_back(std::move(hook)); }
  // Why a value is missing or which fallback was taken.
  void AddNote(int deviceClass, int sensorClass, std::string text, bool warning = false) {
    notes_.push_back({warning, deviceClass, sensorClass, std::move(text)});
  }
  const ProviderSettings& Settings() const { return settings_; }
  // The runtime-power state of the device whose power/runtime_status is statusFile, read
  // once per cycle for all its readings; forgotten when the machine slept.
  std::shared_ptr<RuntimePower> RuntimePowerOf(const std::filesystem::path& statusFile);
  // Opened at the first NVIDIA GPU, so machines without one never load the library.
  std::shared_ptr<NvmlLibrary> Nvml();

 private:
  std::filesystem::path root_;
  std::vector<HwmonChip> chips_;
  std::vector<RefreshHook>& hooks_;
  std::vector<RestartHook>& restarts_;
  std::vector<Note>& notes_;
  const ProviderSettings& settings_;
  bool nvmlTried_ = false;
  std::shared_ptr<NvmlLibrary> nvml_;
};

Device BuildProcessor(BuildContext& context);
Device BuildMainboard(BuildContext& context);
std::vector<Device> BuildDisplayAdapters(BuildContext& context);
std::vector<Device> BuildStorage(BuildContext& context);

// Adds a sensor when read is present.
void AddSensor(Device& device, int sensorClass, std::string name, std::optional<SensorRead> read,
               std::string source = {});

// Puts the sources the user pinned in Settings() first in their class, on the device that
// shows them; a pinned source that is not found leaves the automatic choice, with a warning.
void ApplySourcePins(BuildContext& context, std::vector<Device>& devices);

}  // namespace quarnel::provider
