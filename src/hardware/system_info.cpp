// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/system_info.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "hardware/cpuid_sdk.h"
#include "hardware/device_database.h"
#include "hardware/display_adapter_reader.h"
#include "hardware/library_loader.h"
#include "hardware/network_adapter_reader.h"
#include "hardware/os_release_reader.h"
#include "hardware/provider_location.h"
#include "hardware/sound_device_reader.h"
#include "text/lines.h"
#include "text/log.h"

namespace quarnel {
namespace {

constexpr int kInitialiseFlags = 0x7FFFFFFF;

// "<level>\t<device class>\t<sensor class>\t<text>" lines.
std::vector<ProviderNote> ParseNotes(const std::string& text) {
  std::vector<ProviderNote> notes;
  std::string_view rest = text;
  for (text::Line next; text::NextLine(rest, next);) {
    const std::string_view line = next.content;
    const std::size_t a = line.find('\t');
    const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    const std::size_t c = b == std::string::npos ? b : line.find('\t', b + 1);
    if (c == std::string::npos) continue;
    ProviderNote note;
    note.warning = line.compare(0, a, "warn") == 0;
    const int deviceClass = std::atoi(std::string(line.substr(a + 1, b - a - 1)).c_str());
    const int sensorClass = std::atoi(std::string(line.substr(b + 1, c - b - 1)).c_str());
    note.field = FindSensorField(deviceClass, sensorClass);
    note.text = std::string(line.substr(c + 1));
    notes.push_back(std::move(note));
  }
  return notes;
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
    StopProvider();
    sdk_.reset();
  }
  if (library_ != nullptr) CloseLibrary(library_);
}

void CSystemInfo::StopProvider() {
  if (sdk_->close != nullptr) sdk_->close(sdk_->instance);
  if (sdk_->destroy != nullptr) sdk_->destroy(sdk_->instance);
  sdk_->instance = nullptr;
}

void CSystemInfo::LoadSdk(const std::string& folder, const std::string& fileName) {
  if (fileName.empty() || library_ != nullptr) return;
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += fileName;
  std::string problem;
  void* library = OpenLibrary(path, problem);
  if (library == nullptr) {
    NoteLoadProblem(problem);
    return;
  }
  // The loader hands back a data pointer; POSIX and Windows both guarantee it converts to
  // the function's type.
  auto queryInterface =
      reinterpret_cast<SdkQueryInterfaceFn>(LibraryFunction(library, "QueryInterface"));
  if (queryInterface == nullptr) {
    CloseLibrary(library);
    NoteLoadProblem(path + ": no QueryInterface export");
    return;
  }
  loadProblem_.clear();
  library_ = library;
  sdk_ = std::make_unique<CPUIDSDK>(queryInterface);
  StartProvider();
  TakeNotes();
}

void CSystemInfo::StartProvider() {
  // A tree other than "/" goes to the provider too, so sensors and inventory agree; "/"
  // leaves the provider its own default (the root variable of its environment).
  const bool otherRoot = options_.root != "/" && !options_.root.empty();
  if (sdk_->createWithSettings != nullptr) {
    sdk_->instance = sdk_->createWithSettings(otherRoot ? options_.root.c_str() : nullptr,
                                              options_.providerSettings.c_str());
  } else if (otherRoot && sdk_->createAtRoot != nullptr) {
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

void CSystemInfo::Rediscover() {
  if (sdk_ == nullptr) return;
  // The provider finds its sensors when it is created, so a new instance is the way to
  // see chips and files that came or went since. Its notes were logged at load; the ones
  // of the new instance are not kept, as other threads may be reading the first ones.
  StopProvider();
  StartProvider();
  CollectDeviceClasses(sdk_->deviceCount != nullptr ? sdk_->deviceCount(sdk_->instance) : 0);
  // Device numbers may have changed: a field says where its value came from again at its
  // next reading, and keeps its value meanwhile.
  for (FieldState& field : fields_) {
    if (field.device >= 0) field.device = kNoDeviceYet;
  }
  DebugLine(LogCategory::kSensors, "looked for again; the provider now has " +
                                       std::to_string(deviceClasses_.size()) + " devices");
}

void CSystemInfo::NoteLoadProblem(const std::string& problem) {
  if (!loadProblem_.empty()) loadProblem_ += "; ";
  loadProblem_ += problem;
}

void CSystemInfo::TakeNotes() {
  if (sdk_->notes == nullptr) return;
  notes_ = ParseNotes(sdk_->TakeString(sdk_->notes(sdk_->instance)));
  for (const ProviderNote& note : notes_) {
    const std::string line =
        std::string(note.field != nullptr ? note.field->label : "devices") + ": " + note.text;
    if (note.warning) {
      LogLine(LogCategory::kSensors, line);
    } else {
      DebugLine(LogCategory::kSensors, line);
    }
  }
}

bool CSystemInfo::StoredFrom(const SensorField& field) const {
  const auto index = static_cast<std::size_t>(&field - kSensorFields);
  return index < std::size(kSensorFields) && fields_[index].device != -1;
}

std::string CSystemInfo::ValueSource(const SensorField& field) const {
  const auto index = static_cast<std::size_t>(&field - kSensorFields);
  if (sdk_ == nullptr || sdk_->sensorSource == nullptr || index >= std::size(kSensorFields)) {
    return {};
  }
  const int sensorClass = static_cast<int>(field.sensorClass);
  const auto sourceOf = [&](int device) {
    return sdk_->TakeString(sdk_->sensorSource(sdk_->instance, device, sensorClass));
  };
  if (fields_[index].device >= 0) return sourceOf(fields_[index].device);
  // No reading stored yet: the sensor that would have given it, if any.
  for (int device = static_cast<int>(deviceClasses_.size()) - 1; device >= 0; --device) {
    if (deviceClasses_[static_cast<std::size_t>(device)] != static_cast<int>(field.deviceClass)) {
      continue;
    }
    std::string source = sourceOf(device);
    if (!source.empty()) return source + " (no reading yet)";
  }
  return {};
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
  bool storedNow[std::size(kSensorFields)] = {};
  for (const auto [device, field] : fieldReads_) {
    // The class first: a device that feeds no field of this class is never read.
    if (static_cast<int>(field->sensorClass) != wantedClass) continue;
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
    float& stored = snapshot_.*field->value;
    stored = value;
    const auto index = static_cast<std::size_t>(field - kSensorFields);
    fields_[index] = {device, 0};
    storedNow[index] = true;
    if (&stored == &snapshot_.cpuTemperature && value == 0.0f) {
      snapshot_.cpuTemperature =
          sdk.processorTemperature != nullptr ? sdk.processorTemperature(sdk.instance, 0) : -1.0f;
    }
  }
  // A reading that keeps failing (a chip whose driver went away, a GPU gone to sleep) is
  // absent after a short while rather than a frozen value that looks live.
  for (std::size_t index = 0; index < std::size(kSensorFields); ++index) {
    FieldState& state = fields_[index];
    if (kSensorFields[index].sensorClass != sensorClass || storedNow[index] || state.device == -1) {
      continue;
    }
    if (++state.failedReads > kFailedReadsKept) {
      state = {};
      snapshot_.*kSensorFields[index].value = 0.0f;
    }
  }
}

void CSystemInfo::CollectInventory() {
  CollectDevices();
  CollectMemory();
  DeviceDatabase database(options_.root);
  // Named as lspci names them, the adapter that drives the screen first: the provider's
  // last adapter is the one it prefers to read, which on a hybrid laptop is the discrete
  // card that may be asleep.
  inventory_.displayAdapterNames = ReadDisplayAdapterNames(options_.root, database);
  if (!inventory_.displayAdapterNames.empty()) {
    inventory_.displayAdapterName = inventory_.displayAdapterNames.front();
  }
  inventory_.networkAdapterName = ReadNetworkAdapterName(options_.root, database);
  inventory_.osVersionText = ReadOsVersionText(options_.root);
  inventory_.soundDeviceNames = ReadSoundDeviceNames(options_.root, database);
}

void CSystemInfo::CollectDeviceClasses(int count) {
  deviceClasses_.clear();
  fieldReads_.clear();
  CPUIDSDK& sdk = *sdk_;
  for (int device = 0; device < count; ++device) {
    const int deviceClass = sdk.deviceClass != nullptr ? sdk.deviceClass(sdk.instance, device) : -1;
    deviceClasses_.push_back(deviceClass);
    for (const SensorField& field : kSensorFields) {
      if (static_cast<int>(field.deviceClass) == deviceClass)
        fieldReads_.push_back({device, &field});
    }
  }
}

void CSystemInfo::CollectDevices() {
  if (sdk_ == nullptr || sdk_->deviceCount == nullptr) {
    deviceCount_ = -1;
    return;
  }
  CPUIDSDK& sdk = *sdk_;
  deviceCount_ = sdk.deviceCount(sdk.instance);
  CollectDeviceClasses(deviceCount_);
  for (int device = 0; device < deviceCount_; ++device) {
    const int deviceClass = deviceClasses_[static_cast<std::size_t>(device)];
    // A drive counts only with a sensor; the processor, board and GPU are named even
    // without one (a board without a fan chip, a GPU without its vendor's library).
    const int sensors =
        sdk.sensorCount != nullptr ? sdk.sensorCount(sdk.instance, device, sdk::kSensorAll) : -1;
    if (sensors < 0 || (sensors == 0 && deviceClass == static_cast<int>(DeviceClass::Storage))) {
      continue;
    }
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
