// SPDX-License-Identifier: GPL-3.0-or-later
// A scriptable sensor provider for the loader's tests, built as a loadable module.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "fake_provider_script.h"
#include "hardware/provider/sdk_abi.h"

namespace {

// Read on every call. FakeProviderSetScript replaces all of it, and ScriptFromEnvironment fills it
// at load time.
FakeScript gScript{};
// Counters of what the loader did. FakeProviderCalls returns a pointer to them, so a test always
// sees live values.
FakeCalls gCalls{};
int gInstance = 0;  // its address is the instance handle

QuarnelSdkHandle Handle() { return &gInstance; }

// Counts calls made with any handle other than this module's, but does not refuse them; the call
// still goes on.
void Check(QuarnelSdkHandle handle) {
  if (handle != Handle()) ++gCalls.nullInstanceCalls;
}

// An empty text gives nullptr and is not counted. Otherwise the text is duplicated and counted
// until ReleaseString gives it back, so a nonzero liveStrings shows a string that was never
// released. Text must not be null.
char* Copy(const char* text) {
  if (text[0] == '\0') return nullptr;
  ++gCalls.liveStrings;
  return strdup(text);
}

// Bounds are checked against kFakeMaxDevices, not deviceCount, so an index past the scripted
// devices still gets a slot whose fields are as the script left them.
const FakeDevice* Device(int index) {
  if (index < 0 || index >= kFakeMaxDevices) return nullptr;
  return &gScript.devices[index];
}

QuarnelSdkHandle Create() {
  ++gCalls.created;
  return Handle();
}

QuarnelSdkHandle CreateAtRoot(const char* root) {
  ++gCalls.created;
  // The last byte of createRoot is never written, and gCalls starts zeroed, so a root that is too
  // long is cut off but the copy stays terminated.
  std::strncpy(gCalls.createRoot, root, sizeof gCalls.createRoot - 1);
  return Handle();
}

// Records the flags and reports fixed outputs. Both out pointers must be non-null.
int Initialise(QuarnelSdkHandle handle, int flags, int* out1, int* out2) {
  Check(handle);
  gCalls.initialiseFlags = flags;
  *out1 = 1;
  *out2 = 2;
  return 1;
}

int PostInitQuery(QuarnelSdkHandle handle, int* out) {
  Check(handle);
  ++gCalls.postInitQueries;
  *out = 3;
  return 1;
}

void Refresh(QuarnelSdkHandle handle) {
  Check(handle);
  ++gCalls.refreshes;
}

int DeviceCount(QuarnelSdkHandle handle) {
  Check(handle);
  return gScript.deviceCount;
}

int DeviceClass(QuarnelSdkHandle handle, int device) {
  Check(handle);
  const FakeDevice* d = Device(device);
  return d != nullptr ? d->deviceClass : -1;
}

char* DeviceName(QuarnelSdkHandle handle, int device) {
  Check(handle);
  const FakeDevice* d = Device(device);
  return d != nullptr ? Copy(d->name) : nullptr;
}

int SensorCount(QuarnelSdkHandle handle, int device, int sensorClass) {
  Check(handle);
  const FakeDevice* d = Device(device);
  if (d == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < d->sensorCount; ++i) {
    if (sensorClass == quarnel::sdk::kSensorAll || d->sensors[i].sensorClass == sensorClass) {
      ++count;
    }
  }
  return count;
}

// sensor counts only the sensors of sensorClass, while sensorId returns the array index. For
// sensors {temperature, clock, temperature}, temperature number 1 is the third entry, with id 2. A
// scripted failure returns 0 before any output is written.
int SensorReading(QuarnelSdkHandle handle, int device, int sensor, int sensorClass, int* sensorId,
                  char** name, int* raw, float* value, float* minValue, float* maxValue) {
  Check(handle);
  const FakeDevice* d = Device(device);
  if (d == nullptr) return 0;
  int seen = 0;
  for (int i = 0; i < d->sensorCount; ++i) {
    const FakeSensor& s = d->sensors[i];
    if (s.sensorClass != sensorClass || seen++ != sensor) continue;
    if (s.fails != 0) return 0;
    *sensorId = i;
    *name = Copy("sensor");
    *raw = 0;
    *value = s.value;
    *minValue = s.value;
    *maxValue = s.value;
    return 1;
  }
  return 0;
}

float ProcessorTemperature(QuarnelSdkHandle handle, int /*processor*/) {
  Check(handle);
  return gScript.processorTemperature;
}

int MemorySize(QuarnelSdkHandle handle) {
  Check(handle);
  return gScript.memorySize;
}

int MemoryType(QuarnelSdkHandle handle) {
  Check(handle);
  return gScript.memoryType;
}

// Only module 0 has a name; any other module gives nullptr.
char* MemoryModuleName(QuarnelSdkHandle handle, int module) {
  Check(handle);
  return module == 0 ? Copy(gScript.memoryModuleName) : nullptr;
}

void Close(QuarnelSdkHandle handle) {
  Check(handle);
  ++gCalls.closes;
}

void Destroy(QuarnelSdkHandle handle) {
  Check(handle);
  ++gCalls.destroys;
}

void ReleaseString(char* text) {
  --gCalls.liveStrings;
  std::free(text);
}

// Appends at deviceCount and copies the sensors in the order given.
void AddDevice(int deviceClass, const char* name, std::initializer_list<FakeSensor> sensors) {
  FakeDevice& device = gScript.devices[gScript.deviceCount++];
  device.deviceClass = deviceClass;
  std::strncpy(device.name, name, kFakeNameSize - 1);
  for (const FakeSensor& sensor : sensors) device.sensors[device.sensorCount++] = sensor;
}

// A program that loads this library as its provider (no test to script it) gets a whole
// machine when asked, with names that need escaping in JSON.
__attribute__((constructor)) void ScriptFromEnvironment() {
  const char* machine = std::getenv(kFakeMachineVariable);
  // The environment variable must be set and equal "desktop"; otherwise the script stays empty.
  if (machine == nullptr || std::strcmp(machine, "desktop") != 0) return;
  using namespace quarnel::sdk;
  AddDevice(kClassProcessor, "AMD Ryzen 7 5800X 8-Core Processor",
            {{kSensorTemperature, 45.5f, 0},
             {kSensorClock, 3600.0f, 0},
             {kSensorUtilisation, 12.5f, 0},
             {kSensorPower, 65.125f, 0}});
  // This name contains a quote and a backslash.
  AddDevice(kClassMainboard, "ASUSTeK \"ROG\" B550\\F", {{kSensorFan, 900.0f, 0}});
  // This name holds a non-ASCII character.
  AddDevice(kClassDisplayAdapter, "Radeon\u2122 RX 6700 XT",
            {{kSensorTemperature, 50.25f, 0},
             {kSensorFan, 1500.0f, 0},
             {kSensorClock, 1800.0f, 0},
             {kSensorUtilisation, 30.0f, 0},
             {kSensorPower, 120.0f, 0}});
  AddDevice(kClassStorage, "Samsung SSD 980 PRO 1TB", {{kSensorTemperature, 38.0f, 0}});
  // This name holds a tab and a control byte.
  AddDevice(kClassStorage, "Disk\tTwo\x01", {{kSensorTemperature, 35.0f, 0}});
  // This name ends in byte 0xFF, which is not valid UTF-8.
  std::strncpy(gScript.memoryModuleName, "Kingston\xFF", kFakeNameSize - 1);
  gScript.memorySize = 16384;
  gScript.memoryType = 10;
}

// Turns a function pointer into the void* that QueryInterface returns. A caller must cast it back
// to the function's exact signature.
template <typename Fn>
void* Entry(Fn fn) {
  return reinterpret_cast<void*>(fn);
}

}  // namespace

extern "C" {

// Copies the whole script, replacing anything ScriptFromEnvironment set.
FAKE_PROVIDER_EXPORT void FakeProviderSetScript(const FakeScript* script) { gScript = *script; }

FAKE_PROVIDER_EXPORT const FakeCalls* FakeProviderCalls() { return &gCalls; }

// absentIds is read up to its first 0, so an id of 0 cannot be marked absent. A listed id returns
// nullptr, as do ids not in the switch.
FAKE_PROVIDER_EXPORT void* QueryInterface(std::uint32_t id) {
  for (std::uint32_t absent : gScript.absentIds) {
    if (absent == 0) break;
    if (absent == id) return nullptr;
  }
  switch (id) {
    case kSdkCreate: return Entry(&Create);
    case kSdkCreateAtRoot: return Entry(&CreateAtRoot);
    case kSdkInitialise: return Entry(&Initialise);
    case kSdkPostInitQuery: return Entry(&PostInitQuery);
    case kSdkRefresh: return Entry(&Refresh);
    case kSdkDeviceCount: return Entry(&DeviceCount);
    case kSdkDeviceClass: return Entry(&DeviceClass);
    case kSdkDeviceName: return Entry(&DeviceName);
    case kSdkSensorCount: return Entry(&SensorCount);
    case kSdkSensorReading: return Entry(&SensorReading);
    case kSdkProcessorTemperature: return Entry(&ProcessorTemperature);
    case kSdkMemorySize: return Entry(&MemorySize);
    case kSdkMemoryType: return Entry(&MemoryType);
    case kSdkMemoryModuleName: return Entry(&MemoryModuleName);
    case kSdkClose: return Entry(&Close);
    case kSdkDestroy: return Entry(&Destroy);
    case kSdkReleaseString: return Entry(&ReleaseString);
    default: return nullptr;
  }
}

}  // extern "C"
