// SPDX-License-Identifier: GPL-3.0-or-later
// The provider's entry points, fetched once through its QueryInterface export.
#pragma once

#include <string>

#include "hardware/provider/sdk_abi.h"

namespace quarnel {

// Every entry point is optional: null means the provider does not offer that operation and
// the caller applies its fallback. The wrapper does not own the library; it must be deleted
// before the library is closed.
struct CPUIDSDK {
  // A null queryInterface leaves every entry point absent.
  explicit CPUIDSDK(SdkQueryInterfaceFn queryInterface);

  // Copies a provider string as valid UTF-8 (empty for null) and hands the original back
  // through the provider's release operation. Without that operation the string is leaked
  // on purpose: it belongs to the provider's allocator, so free() could corrupt its heap.
  std::string TakeString(char* text) const;
  // Hands a provider string back unread (see TakeString for a provider without release).
  void Release(char* text) const;

  QuarnelSdkHandle instance = nullptr;  // the result of create; null before or without it

  SdkCreateFn create = nullptr;
  SdkCreateAtRootFn createAtRoot = nullptr;
  SdkInitialiseFn initialise = nullptr;
  SdkPostInitQueryFn postInitQuery = nullptr;
  SdkRefreshFn refresh = nullptr;
  SdkDeviceCountFn deviceCount = nullptr;
  SdkDeviceClassFn deviceClass = nullptr;
  SdkDeviceNameFn deviceName = nullptr;
  SdkSensorCountFn sensorCount = nullptr;
  SdkSensorReadingFn sensorReading = nullptr;
  SdkProcessorTemperatureFn processorTemperature = nullptr;
  SdkMemorySizeFn memorySize = nullptr;
  SdkMemoryTypeFn memoryType = nullptr;
  SdkMemoryModuleNameFn memoryModuleName = nullptr;
  SdkCloseFn close = nullptr;
  SdkDestroyFn destroy = nullptr;
  SdkReleaseStringFn releaseString = nullptr;
  // Our own: the user's choices at create, and where values come from and why not.
  SdkCreateWithSettingsFn createWithSettings = nullptr;
  SdkSensorSourceFn sensorSource = nullptr;
  SdkNotesFn notes = nullptr;
};

}  // namespace quarnel
