// SPDX-License-Identifier: GPL-3.0-or-later
// CSystemInfo: the one object through which Quarnel reaches the hardware.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalog/sensor_classes.h"
#include "catalog/sensor_cycle.h"
#include "catalog/sensor_snapshot.h"
#include "hardware/hardware_inventory.h"

namespace quarnel {

struct CPUIDSDK;

struct SystemInfoOptions {
  SystemInfoOptions(std::string rootFolder = "/", std::string settings = {})
      : root(std::move(rootFolder)), providerSettings(std::move(settings)) {}

  // Root of the file-system tree the inventory readers and the provider read ("/" on a
  // real machine, a fixture tree in tests).
  std::string root;
  // The user's choices for the provider ("KEY=VALUE" lines, see ReadSensorSettings).
  std::string providerSettings;
};

// A provider's word on a value it could not find or a fallback it took.
struct ProviderNote {
  bool warning = false;
  const SensorField* field = nullptr;  // null: about a device or the provider as a whole
  std::string text;
};

// Threads: LoadSdk and CollectInventory run once, in that order, on the thread that owns
// the object, before any other thread sees it. After that, ReadSensors and snapshot() are
// used by one thread only (the monitor worker), while inventory() and deviceCount() may be
// read from any thread because they no longer change. Nothing here locks; the owner must
// stop the worker before destroying the object, which closes the provider.
//
// The provider is optional: without it (or without any one of its operations) every value
// keeps its fallback and nothing fails.
class CSystemInfo {
 public:
  explicit CSystemInfo(SystemInfoOptions options = {});
  ~CSystemInfo();
  CSystemInfo(const CSystemInfo&) = delete;
  CSystemInfo& operator=(const CSystemInfo&) = delete;

  // Loads folder + fileName (a '/' is put between when folder lacks one) and starts the
  // provider: create, initialise, post-init query, refresh. Does nothing when fileName is
  // empty or a provider is loaded already. A missing library, or one without the
  // QueryInterface export, leaves every operation absent.
  void LoadSdk(const std::string& folder, const std::string& fileName);

  // The user's choices for the provider (see ReadSensorSettings); used by the next LoadSdk.
  void SetProviderSettings(std::string settings) {
    options_.providerSettings = std::move(settings);
  }

  // LoadSdk from the executable's folder, then from the install's library folder.
  void LoadInstalledSdk();

  bool SdkLoaded() const;
  // Why no provider is loaded: each failed attempt's reason (the loader's message), in
  // order; empty once one loaded.
  const std::string& LoadProblem() const { return loadProblem_; }

  // Refreshes the provider and updates the snapshot fields of one sensor class. Only the
  // devices whose class feeds one of those fields are read: a drive's temperature would be
  // thrown away, and reading it can keep the drive from spinning down. A field whose
  // reading fails keeps its last value through kFailedReadsKept such calls in a row; the
  // next failure makes it absent (StoredFrom false, the value 0) until a reading comes.
  void ReadSensors(SensorClass sensorClass);
  static constexpr int kFailedReadsKept = 2;

  // Has the provider look for the machine's sensors again (a chip or GPU that came, went
  // or came back with new files), from the thread that calls ReadSensors. The inventory
  // stays as gathered; rates start over; the fields keep their values under the rule of
  // ReadSensors. Does nothing without a provider.
  void Rediscover();

  // Where the field's last stored value was read ("chip "label" file"), empty when no
  // reading was stored or the provider does not say.
  std::string ValueSource(const SensorField& field) const;
  // True while the field holds a reading: one was stored and has not failed for longer
  // than ReadSensors keeps it.
  bool StoredFrom(const SensorField& field) const;
  // The provider's notes, as it gave them at load.
  const std::vector<ProviderNote>& ProviderNotes() const { return notes_; }

  // Gathers the inventory and sets deviceCount (-1 without a device-count operation).
  void CollectInventory();

  int deviceCount() const { return deviceCount_; }
  const HardwareInventory& inventory() const { return inventory_; }
  const SensorSnapshot& snapshot() const { return snapshot_; }

 private:
  // A reading per field: the device it came from and the failed reads since.
  struct FieldState {
    int device = -1;  // -1: no reading held; kNoDeviceYet: held, its device not known
    int failedReads = 0;
  };
  static constexpr int kNoDeviceYet = -2;

  // Create, initialise, post-init query and refresh on the loaded library.
  void StartProvider();
  void StopProvider();
  void CollectDeviceClasses(int count);
  void CollectDevices();
  void CollectMemory();
  void TakeNotes();
  void NoteLoadProblem(const std::string& problem);

  SystemInfoOptions options_;
  void* library_ = nullptr;
  std::unique_ptr<CPUIDSDK> sdk_;
  int deviceCount_ = 0;
  HardwareInventory inventory_;
  SensorSnapshot snapshot_;
  // Per device, set by CollectInventory and again by Rediscover.
  std::vector<int> deviceClasses_;
  // What a cycle reads, in device order: each device that feeds a field, with that field
  // (a device class feeds one field per sensor class). Made with deviceClasses_, so a
  // cycle does not look up every device's class in the field table again.
  struct FieldRead {
    int device = 0;
    const SensorField* field = nullptr;
  };
  std::vector<FieldRead> fieldReads_;
  std::array<FieldState, std::size(kSensorFields)> fields_{};
  std::vector<ProviderNote> notes_;
  std::string loadProblem_;
};

// The memory text from its three provider answers: moduleName, then " %d GB" when sizeMb is
// above 1024 and a multiple of 1024 else " %d MB" (nothing for a negative size), then the
// type (" DDR3", " DDR4", " DDR5", or nothing for any other code).
std::string MemoryText(const std::string& moduleName, int sizeMb, int typeCode);

}  // namespace quarnel
