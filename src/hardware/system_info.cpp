#include "hardware/system_info.h"

#include <dlfcn.h>

#include <cstdio>
#include <utility>

#include "hardware/cpuid_sdk.h"
#include "hardware/network_adapter_reader.h"
#include "hardware/os_release_reader.h"
#include "hardware/provider_location.h"
#include "hardware/sound_device_reader.h"

namespace quarnel {
namespace {

constexpr int kInitialiseFlags = 0x7FFFFFFF;

// The snapshot field fed by a (device class, sensor class) pair, null for any other pair.
float* SnapshotField(SensorSnapshot& snapshot, int deviceClass, SensorClass sensorClass) {
  const bool processor = deviceClass == static_cast<int>(DeviceClass::Processor);
  const bool gpu = deviceClass == static_cast<int>(DeviceClass::DisplayAdapter);
  const bool mainboard = deviceClass == static_cast<int>(DeviceClass::Mainboard);
  switch (sensorClass) {
    case SensorClass::Temperature:
      return processor ? &snapshot.cpuTemperature : gpu ? &snapshot.gpuTemperature : nullptr;
    case SensorClass::Fan: return mainboard ? &snapshot.cpuFan : gpu ? &snapshot.gpuFan : nullptr;
    case SensorClass::Clock:
      return processor ? &snapshot.cpuClock : gpu ? &snapshot.gpuClock : nullptr;
    case SensorClass::Utilisation:
      return processor ? &snapshot.cpuLoad : gpu ? &snapshot.gpuLoad : nullptr;
    case SensorClass::Power:
      return processor ? &snapshot.cpuPower : gpu ? &snapshot.gpuPower : nullptr;
  }
  return nullptr;
}

}  // namespace

std::string MemoryText(const std::string& moduleName, int sizeMb, int typeCode) {
  std::string text = moduleName;
  char size[32] = {};
  if (sizeMb > 1024 && sizeMb % 1024 == 0) {
    std::snprintf(size, sizeof size, " %d GB", sizeMb / 1024);
  } else if (sizeMb >= 0) {
    std::snprintf(size, sizeof size, " %d MB", sizeMb);
  }
  text += size;
  if (typeCode == sdk::kMemoryDdr3) {
    text += " DDR3";
  } else if (typeCode == sdk::kMemoryDdr4 || typeCode == sdk::kMemoryDdr4 + 1) {
    text += " DDR4";
  } else if (typeCode == sdk::kMemoryDdr5) {
    text += " DDR5";
  }
  return text;
}

CSystemInfo::CSystemInfo(SystemInfoOptions options) : options_(std::move(options)) {}

CSystemInfo::~CSystemInfo() {
  if (sdk_ != nullptr) {
    if (sdk_->close != nullptr) sdk_->close(sdk_->instance);
    if (sdk_->destroy != nullptr) sdk_->destroy(sdk_->instance);
    sdk_.reset();
  }
  if (library_ != nullptr) dlclose(library_);
}

void CSystemInfo::LoadSdk(const std::string& folder, const std::string& fileName) {
  if (fileName.empty() || library_ != nullptr) return;
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return;
  // dlsym hands back a data pointer; POSIX guarantees it converts to the function's type.
  auto queryInterface = reinterpret_cast<SdkQueryInterfaceFn>(dlsym(library, "QueryInterface"));
  if (queryInterface == nullptr) {
    dlclose(library);
    return;
  }
  library_ = library;
  sdk_ = std::make_unique<CPUIDSDK>(queryInterface);

  // A tree other than "/" goes to the provider too, so sensors and inventory agree.
  if (options_.root != "/" && !options_.root.empty() && sdk_->createAtRoot != nullptr) {
    sdk_->instance = sdk_->createAtRoot(options_.root.c_str());
  } else if (sdk_->create != nullptr) {
    sdk_->instance = sdk_->create();
  }
  if (sdk_->initialise != nullptr) {
    int out1 = 0;
    int out2 = 0;
    sdk_->initialise(sdk_->instance, kInitialiseFlags, &out1, &out2);
  }
  if (sdk_->postInitQuery != nullptr) {
    int out = 0;
    sdk_->postInitQuery(sdk_->instance, &out);
  }
  if (sdk_->refresh != nullptr) sdk_->refresh(sdk_->instance);
}

void CSystemInfo::LoadInstalledSdk() {
  const std::string exeFolder = ExecutableFolder();
  if (!exeFolder.empty()) LoadSdk(exeFolder, kProviderFileName);
  if (!SdkLoaded()) LoadSdk(ProviderInstallFolder(), kProviderFileName);
}

bool CSystemInfo::SdkLoaded() const { return sdk_ != nullptr; }

void CSystemInfo::ReadSensors(SensorClass sensorClass) {
  if (sdk_ == nullptr) return;
  CPUIDSDK& sdk = *sdk_;
  if (sdk.refresh != nullptr) sdk.refresh(sdk.instance);
  const int wantedClass = static_cast<int>(sensorClass);
  for (int device = 0; device < deviceCount_; ++device) {
    if (sdk.sensorCount == nullptr || sdk.sensorCount(sdk.instance, device, wantedClass) <= 0) {
      continue;
    }
    if (sdk.sensorReading == nullptr) continue;
    int sensorId = 0;
    char* name = nullptr;
    int raw = 0;
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    const int ok = sdk.sensorReading(sdk.instance, device, 0, wantedClass, &sensorId, &name, &raw,
                                     &value, &minValue, &maxValue);
    // Released even after a failed reading, in case the provider set it anyway.
    sdk.Release(name);
    if (ok == 0) continue;
    if (sdk.deviceClass == nullptr) continue;
    const int deviceClass = sdk.deviceClass(sdk.instance, device);
    float* field = SnapshotField(snapshot_, deviceClass, sensorClass);
    if (field == nullptr) continue;
    *field = value;
    if (field == &snapshot_.cpuTemperature && value == 0.0f) {
      snapshot_.cpuTemperature =
          sdk.processorTemperature != nullptr ? sdk.processorTemperature(sdk.instance, 0) : -1.0f;
    }
  }
}

void CSystemInfo::CollectInventory() {
  CollectDevices();
  CollectMemory();
  inventory_.networkAdapterName = ReadNetworkAdapterName(options_.root);
  inventory_.osVersionText = ReadOsVersionText(options_.root);
  inventory_.soundDeviceNames = ReadSoundDeviceNames(options_.root);
}

void CSystemInfo::CollectDevices() {
  if (sdk_ == nullptr || sdk_->deviceCount == nullptr) {
    deviceCount_ = -1;
    return;
  }
  CPUIDSDK& sdk = *sdk_;
  deviceCount_ = sdk.deviceCount(sdk.instance);
  for (int device = 0; device < deviceCount_; ++device) {
    if (sdk.sensorCount == nullptr || sdk.sensorCount(sdk.instance, device, sdk::kSensorAll) <= 0) {
      continue;
    }
    const int deviceClass = sdk.deviceClass != nullptr ? sdk.deviceClass(sdk.instance, device) : -1;
    std::string name =
        sdk.deviceName != nullptr ? sdk.TakeString(sdk.deviceName(sdk.instance, device)) : "";
    switch (deviceClass) {
      case static_cast<int>(DeviceClass::Processor):
        inventory_.processorName = std::move(name);
        break;
      case static_cast<int>(DeviceClass::DisplayAdapter):
        inventory_.displayAdapterName = std::move(name);
        break;
      case static_cast<int>(DeviceClass::Mainboard):
        inventory_.mainboardName = std::move(name);
        break;
      case static_cast<int>(DeviceClass::Storage):
        inventory_.diskNames.push_back(std::move(name));
        break;
      default: break;
    }
  }
}

void CSystemInfo::CollectMemory() {
  if (sdk_ == nullptr) return;
  CPUIDSDK& sdk = *sdk_;
  const std::string moduleName =
      sdk.memoryModuleName != nullptr ? sdk.TakeString(sdk.memoryModuleName(sdk.instance, 0)) : "";
  const int sizeMb = sdk.memorySize != nullptr ? sdk.memorySize(sdk.instance) : -1;
  const int typeCode = sdk.memoryType != nullptr ? sdk.memoryType(sdk.instance) : 0;
  inventory_.memoryText = MemoryText(moduleName, sizeMb, typeCode);
}

}  // namespace quarnel
