// SPDX-License-Identifier: GPL-3.0-or-later
// The binary interface between Quarnel and its sensor provider library.
//
// The provider exports one C function, QueryInterface, which maps an operation id to an
// entry point (or null when the provider does not offer that operation). The ids are those
// the Windows sensor library answers, so the loader keeps one set of fallbacks for both.
// Strings returned by the provider are UTF-8, owned by the caller and handed back through
// the provider's release operation, never free().
#pragma once

#include <cstdint>

#include "catalog/sensor_classes.h"

extern "C" {

using QuarnelSdkHandle = void*;

// Operation ids.
inline constexpr std::uint32_t kSdkCreate = 0xB05160A2u;
inline constexpr std::uint32_t kSdkInitialise = 0xD967B2CFu;
inline constexpr std::uint32_t kSdkPostInitQuery = 0xAB1B5636u;
inline constexpr std::uint32_t kSdkRefresh = 0x7C16F82Du;
inline constexpr std::uint32_t kSdkDeviceCount = 0xDA15B42Bu;
inline constexpr std::uint32_t kSdkDeviceClass = 0xC56F8ADFu;
inline constexpr std::uint32_t kSdkDeviceName = 0xDE43BC87u;
inline constexpr std::uint32_t kSdkSensorCount = 0x68D2D1A5u;
inline constexpr std::uint32_t kSdkSensorReading = 0x837306E6u;
inline constexpr std::uint32_t kSdkProcessorTemperature = 0xFF61FEC3u;
inline constexpr std::uint32_t kSdkMemorySize = 0xE09BC137u;
inline constexpr std::uint32_t kSdkMemoryType = 0x6162C2C5u;
inline constexpr std::uint32_t kSdkMemoryModuleName = 0xFFDBFFB7u;
inline constexpr std::uint32_t kSdkClose = 0x7E4EFC9Du;
inline constexpr std::uint32_t kSdkDestroy = 0x834B0696u;
// Our own additions: the release of returned strings, and a create that takes the root
// folder of the sysfs/procfs tree to read (tests point it at a fixture tree).
inline constexpr std::uint32_t kSdkReleaseString = 0x51A7F001u;
inline constexpr std::uint32_t kSdkCreateAtRoot = 0x51A7F002u;
// A create that also takes the user's choices: "KEY=VALUE" lines of Setting.ini's
// [QUARNEL LINUX] section (the GPU to show, a source per value). The choices are fixed for
// the handle's life, as the devices are.
inline constexpr std::uint32_t kSdkCreateWithSettings = 0x51A7F003u;
// Where the first sensor of a class on a device reads from ("chip label file"), or null.
inline constexpr std::uint32_t kSdkSensorSource = 0x51A7F004u;
// Why values are missing and which fallbacks were taken, one line each:
// "<level>\t<device class>\t<sensor class>\t<text>", level "warn" or "info".
inline constexpr std::uint32_t kSdkNotes = 0x51A7F005u;

// Entry point signatures, in id order above.
using SdkCreateFn = QuarnelSdkHandle (*)();
using SdkInitialiseFn = int (*)(QuarnelSdkHandle, int flags, int* out1, int* out2);
using SdkPostInitQueryFn = int (*)(QuarnelSdkHandle, int* out);
using SdkRefreshFn = void (*)(QuarnelSdkHandle);
using SdkDeviceCountFn = int (*)(QuarnelSdkHandle);
using SdkDeviceClassFn = int (*)(QuarnelSdkHandle, int device);
using SdkDeviceNameFn = char* (*)(QuarnelSdkHandle, int device);
using SdkSensorCountFn = int (*)(QuarnelSdkHandle, int device, int sensorClass);
// Returns nonzero on success. Only *value is relied on; *name must be released.
using SdkSensorReadingFn = int (*)(QuarnelSdkHandle, int device, int sensor, int sensorClass,
                                   int* sensorId, char** name, int* raw, float* value,
                                   float* minValue, float* maxValue);
using SdkProcessorTemperatureFn = float (*)(QuarnelSdkHandle, int processor);
using SdkMemorySizeFn = int (*)(QuarnelSdkHandle);  // MB, -1 when unknown
using SdkMemoryTypeFn = int (*)(QuarnelSdkHandle);
using SdkMemoryModuleNameFn = char* (*)(QuarnelSdkHandle, int module);
using SdkCloseFn = void (*)(QuarnelSdkHandle);
using SdkDestroyFn = void (*)(QuarnelSdkHandle);
using SdkReleaseStringFn = void (*)(char*);
using SdkCreateAtRootFn = QuarnelSdkHandle (*)(const char* root);
using SdkCreateWithSettingsFn = QuarnelSdkHandle (*)(const char* root, const char* settings);
using SdkSensorSourceFn = char* (*)(QuarnelSdkHandle, int device, int sensorClass);
using SdkNotesFn = char* (*)(QuarnelSdkHandle);

using SdkQueryInterfaceFn = void* (*)(std::uint32_t id);

}  // extern "C"

// Device and sensor class codes, as plain ints for the interface's functions.
namespace quarnel::sdk {
inline constexpr int kClassProcessor = static_cast<int>(DeviceClass::Processor);
inline constexpr int kClassStorage = static_cast<int>(DeviceClass::Storage);
inline constexpr int kClassDisplayAdapter = static_cast<int>(DeviceClass::DisplayAdapter);
inline constexpr int kClassMainboard = static_cast<int>(DeviceClass::Mainboard);

inline constexpr int kSensorTemperature = static_cast<int>(SensorClass::Temperature);
inline constexpr int kSensorFan = static_cast<int>(SensorClass::Fan);
inline constexpr int kSensorPower = static_cast<int>(SensorClass::Power);
inline constexpr int kSensorUtilisation = static_cast<int>(SensorClass::Utilisation);
inline constexpr int kSensorClock = static_cast<int>(SensorClass::Clock);
inline constexpr int kSensorAll = -1;

// Memory type codes: 9 and 10/11 are the Windows library's; DDR5 has no code there, so
// the provider answers with one of its own.
inline constexpr int kMemoryDdr3 = 9;
inline constexpr int kMemoryDdr4 = 10;
inline constexpr int kMemoryDdr5 = 0x51A5;

// The environment variable that points the provider at another root folder.
inline constexpr const char* kSensorRootVariable = "QUARNEL_SENSOR_ROOT";
}  // namespace quarnel::sdk
