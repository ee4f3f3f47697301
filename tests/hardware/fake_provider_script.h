// SPDX-License-Identifier: GPL-3.0-or-later
// The script of the fake sensor providers the tests build: which operations exist and
// what every operation answers. A test scripts the provider through the exported
// FakeProviderSetScript before (and between) its calls.
#pragma once

#include <cstdint>

// What the fake libraries export: symbols are hidden by default on Linux; a DLL exports
// what is marked.
#if defined(_WIN32)
#define FAKE_PROVIDER_EXPORT __declspec(dllexport)
#else
#define FAKE_PROVIDER_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

inline constexpr int kFakeMaxDevices = 8;
inline constexpr int kFakeMaxSensors = 6;
inline constexpr int kFakeNameSize = 64;
// Set to "desktop", it makes the fake provider start with a whole scripted machine.
inline constexpr const char* kFakeMachineVariable = "QUARNEL_FAKE_PROVIDER_MACHINE";

struct FakeSensor {
  int sensorClass;
  float value;
  int fails;  // the reading returns 0
};

struct FakeDevice {
  int deviceClass;
  char name[kFakeNameSize];  // "" makes the name operation return null
  FakeSensor sensors[kFakeMaxSensors];
  int sensorCount;
};

struct FakeScript {
  std::uint32_t absentIds[16];  // operations QueryInterface does not offer (0 ends the list)
  int deviceCount;
  FakeDevice devices[kFakeMaxDevices];
  float processorTemperature;
  int memorySize;
  int memoryType;
  char memoryModuleName[kFakeNameSize];  // "" makes the operation return null
};

// What the provider saw, for checks after the loader is gone.
struct FakeCalls {
  int created;           // create or create-at-root
  char createRoot[256];  // the root given to create-at-root
  int initialiseFlags;
  int postInitQueries;
  int refreshes;
  int closes;
  int destroys;
  int liveStrings;        // strings handed out and not yet released
  int nullInstanceCalls;  // operations called with a null instance
};

using FakeProviderSetScriptFn = void (*)(const FakeScript*);
using FakeProviderCallsFn = const FakeCalls* (*)();
}
