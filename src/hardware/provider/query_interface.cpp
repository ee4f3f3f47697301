// SPDX-License-Identifier: GPL-3.0-or-later
// The library's only export. Every entry point catches what the C++ inside may throw
// (allocation failure, mostly): no exception may cross into the loader.
#include <cstdlib>
#include <cstring>
#include <new>

#include "machine.h"
#include "sdk_abi.h"

namespace quarnel::provider {
namespace {

// Each handle given to the loader is the Machine that a create entry allocated, so every entry
// point reaches it through this cast.
Machine* AsMachine(QuarnelSdkHandle handle) { return static_cast<Machine*>(handle); }

// Strings are allocated with new[] so that only ReleaseString's delete[] frees them. An allocation
// failure gives null instead of throwing.
char* CopyString(const std::string& text) {
  // An empty text is returned as null, so a caller cannot tell "nothing" from a failed copy (Notes
  // with no notes gives null).
  if (text.empty()) return nullptr;
  char* copy = new (std::nothrow) char[text.size() + 1];
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

QuarnelSdkHandle CreateAtRoot(const char* root) {
  try {
    // A null or empty root means the real tree at "/". This entry does not consult the environment
    // itself; Create does that before calling it.
    return new Machine((root != nullptr && *root != '\0') ? root : "/");
  } catch (...) {
    return nullptr;
  }
}

// A null root: the root variable of the environment, as create reads it, else "/".
QuarnelSdkHandle CreateWithSettings(const char* root, const char* settings) {
  try {
    // The environment fallback is the same one Create uses, so both creates read the same tree
    // when no root is passed.
    if (root == nullptr || *root == '\0') root = std::getenv(sdk::kSensorRootVariable);
    // Null settings parse as empty text and give no GPU choice and no source pins. A throw while
    // parsing also ends in a null handle.
    return new Machine((root != nullptr && *root != '\0') ? root : "/", {},
                       ParseProviderSettings(settings != nullptr ? settings : ""));
  } catch (...) {
    return nullptr;
  }
}

// Returns only the first sensor of the class, which is the device's primary one. A device index
// out of range or an absent class gives null.
char* SensorSource(QuarnelSdkHandle handle, int device, int sensorClass) {
  if (handle == nullptr) return nullptr;
  try {
    const Device* found = AsMachine(handle)->DeviceAt(device);
    if (found == nullptr) return nullptr;
    for (const Sensor& sensor : found->sensors) {
      if (sensor.sensorClass != sensorClass) continue;
      // A live source, when set, wins over the source fixed at build time, because it tracks where
      // the last reading actually came from.
      return CopyString(sensor.liveSource ? sensor.liveSource() : sensor.source);
    }
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Each note becomes one line of four tab-separated fields. For example, a warning with device
// class 2, sensor class 1 and text "a\tb" gives "warn\t2\t1\ta b\n".
char* Notes(QuarnelSdkHandle handle) {
  if (handle == nullptr) return nullptr;
  try {
    std::string text;
    for (const Note& note : AsMachine(handle)->Notes()) {
      text += note.warning ? "warn\t" : "info\t";
      text += std::to_string(note.deviceClass) + "\t" + std::to_string(note.sensorClass) + "\t";
      // Tabs and newlines inside the text become spaces, so a note can never add a field or a
      // line.
      for (char c : note.text) text += (c == '\n' || c == '\t') ? ' ' : c;
      text += '\n';
    }
    return CopyString(text);
  } catch (...) {
    return nullptr;
  }
}

// The loader's plain create still honours the root variable, so tests can point it at a fixture
// tree.
QuarnelSdkHandle Create() { return CreateAtRoot(std::getenv(sdk::kSensorRootVariable)); }

// Flags are ignored and both outputs are zeroed. Success means only that the handle exists.
int Initialise(QuarnelSdkHandle handle, int /*flags*/, int* out1, int* out2) {
  if (out1 != nullptr) *out1 = 0;
  if (out2 != nullptr) *out2 = 0;
  return handle != nullptr ? 1 : 0;
}

int PostInitQuery(QuarnelSdkHandle handle, int* out) {
  // The device count is reported here too, for callers that read it straight after initialising.
  if (out != nullptr) *out = handle != nullptr ? AsMachine(handle)->DeviceCount() : 0;
  return handle != nullptr ? 1 : 0;
}

// Exceptions are swallowed, so a failed refresh leaves the Machine with whatever state it reached.
void Refresh(QuarnelSdkHandle handle) {
  if (handle == nullptr) return;
  try {
    AsMachine(handle)->Refresh();
  } catch (...) {
  }
}

int DeviceCount(QuarnelSdkHandle handle) {
  // -1 marks a null handle, apart from a machine with zero devices.
  return handle != nullptr ? AsMachine(handle)->DeviceCount() : -1;
}

int DeviceClass(QuarnelSdkHandle handle, int device) {
  if (handle == nullptr) return -1;
  const Device* found = AsMachine(handle)->DeviceAt(device);
  return found != nullptr ? found->deviceClass : -1;
}

char* DeviceName(QuarnelSdkHandle handle, int device) {
  if (handle == nullptr) return nullptr;
  const Device* found = AsMachine(handle)->DeviceAt(device);
  return found != nullptr ? CopyString(found->name) : nullptr;
}

int SensorCount(QuarnelSdkHandle handle, int device, int sensorClass) {
  return handle != nullptr ? AsMachine(handle)->SensorCount(device, sensorClass) : -1;
}

int SensorReading(QuarnelSdkHandle handle, int device, int sensor, int sensorClass, int* sensorId,
                  char** name, int* raw, float* value, float* minValue, float* maxValue) {
  // On failure the outputs hold nothing to release and no value to mistake for a reading.
  if (name != nullptr) *name = nullptr;
  if (value != nullptr) *value = 0.0f;
  if (handle == nullptr) return 0;
  try {
    const Sensor* found = nullptr;
    const auto reading = AsMachine(handle)->Reading(device, sensor, sensorClass, &found);
    if (!reading || found == nullptr) return 0;
    // The id joins the class bits to the low 12 bits of the sensor index. Sensor 5 gives class|5,
    // and sensor 4097 wraps to class|1.
    if (sensorId != nullptr) *sensorId = found->sensorClass | (sensor & 0xFFF);
    // Raw is always reported as 0; only value carries the reading.
    if (raw != nullptr) *raw = 0;
    if (value != nullptr) *value = static_cast<float>(*reading);
    // Without a recorded minimum or maximum, both fall back to the current reading, so a first
    // reading reports min = max = value.
    if (minValue != nullptr) *minValue = static_cast<float>(found->minValue.value_or(*reading));
    if (maxValue != nullptr) *maxValue = static_cast<float>(found->maxValue.value_or(*reading));
    // The name is copied last, after every other output is set. An empty name is reported as null.
    if (name != nullptr) *name = CopyString(found->name);
    return 1;
  } catch (...) {
    return 0;
  }
}

float ProcessorTemperature(QuarnelSdkHandle handle, int processor) {
  if (handle == nullptr) return -1.0f;
  try {
    const auto reading = AsMachine(handle)->ProcessorTemperature(processor);
    // -1.0f stands for "no reading", whether the handle is null, the processor is unknown or the
    // read failed.
    return reading ? static_cast<float>(*reading) : -1.0f;
  } catch (...) {
    return -1.0f;
  }
}

int MemorySize(QuarnelSdkHandle handle) {
  return handle != nullptr ? AsMachine(handle)->Memory().sizeMb : -1;
}

int MemoryType(QuarnelSdkHandle handle) {
  // 0 is also what an unrecognised SMBIOS memory type maps to, so a null handle looks like an
  // unknown type.
  return handle != nullptr ? AsMachine(handle)->Memory().type : 0;
}

// The index counts the kept part numbers, not slots. Empty slots and placeholder part numbers
// never enter the list.
char* MemoryModuleName(QuarnelSdkHandle handle, int module) {
  if (handle == nullptr || module < 0) return nullptr;
  const auto& parts = AsMachine(handle)->Memory().partNumbers;
  if (static_cast<std::size_t>(module) >= parts.size()) return nullptr;
  return CopyString(parts[static_cast<std::size_t>(module)]);
}

// Nothing to close apart from destroying: files stay open for the handle's life.
void Close(QuarnelSdkHandle /*handle*/) {}

// After this the handle must not be used. Deleting a null handle does nothing.
void Destroy(QuarnelSdkHandle handle) { delete AsMachine(handle); }

// This pairs with CopyString's new[]; passing null does nothing.
void ReleaseString(char* text) { delete[] text; }

// The explicit signature type forces &function to convert to it, so a function whose signature
// differs from the interface fails to compile.
template <typename Fn>
void* Entry(Fn function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace
}  // namespace quarnel::provider

// Unknown ids give null, which tells the loader that the operation is not offered.
extern "C" __attribute__((visibility("default"))) void* QueryInterface(std::uint32_t id) {
  using namespace quarnel::provider;
  switch (id) {
    case kSdkCreate: return Entry<SdkCreateFn>(&Create);
    case kSdkInitialise: return Entry<SdkInitialiseFn>(&Initialise);
    case kSdkPostInitQuery: return Entry<SdkPostInitQueryFn>(&PostInitQuery);
    case kSdkRefresh: return Entry<SdkRefreshFn>(&Refresh);
    case kSdkDeviceCount: return Entry<SdkDeviceCountFn>(&DeviceCount);
    case kSdkDeviceClass: return Entry<SdkDeviceClassFn>(&DeviceClass);
    case kSdkDeviceName: return Entry<SdkDeviceNameFn>(&DeviceName);
    case kSdkSensorCount: return Entry<SdkSensorCountFn>(&SensorCount);
    case kSdkSensorReading: return Entry<SdkSensorReadingFn>(&SensorReading);
    case kSdkProcessorTemperature: return Entry<SdkProcessorTemperatureFn>(&ProcessorTemperature);
    case kSdkMemorySize: return Entry<SdkMemorySizeFn>(&MemorySize);
    case kSdkMemoryType: return Entry<SdkMemoryTypeFn>(&MemoryType);
    case kSdkMemoryModuleName: return Entry<SdkMemoryModuleNameFn>(&MemoryModuleName);
    case kSdkClose: return Entry<SdkCloseFn>(&Close);
    case kSdkDestroy: return Entry<SdkDestroyFn>(&Destroy);
    case kSdkReleaseString: return Entry<SdkReleaseStringFn>(&ReleaseString);
    case kSdkCreateAtRoot: return Entry<SdkCreateAtRootFn>(&CreateAtRoot);
    case kSdkCreateWithSettings: return Entry<SdkCreateWithSettingsFn>(&CreateWithSettings);
    case kSdkSensorSource: return Entry<SdkSensorSourceFn>(&SensorSource);
    case kSdkNotes: return Entry<SdkNotesFn>(&Notes);
    default: return nullptr;
  }
}
