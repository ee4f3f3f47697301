// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/cpuid_sdk.h"

#include "text/utf8_text.h"

namespace quarnel {
namespace {

// With no provider, every entry point becomes null. Each member is therefore a null pointer or the
// provider's function, and callers test it before calling.
template <typename Fn>
Fn Fetch(SdkQueryInterfaceFn queryInterface, std::uint32_t id) {
  if (queryInterface == nullptr) return nullptr;
  // The provider hands entry points back as data pointers, as dlsym does; POSIX guarantees
  // the round trip to a function pointer.
  return reinterpret_cast<Fn>(queryInterface(id));
}

}  // namespace

// Each entry point is asked for once by its id at construction. An id the provider does not offer
// leaves its member as whatever the provider returned for it.
CPUIDSDK::CPUIDSDK(SdkQueryInterfaceFn queryInterface)
    : create(Fetch<SdkCreateFn>(queryInterface, kSdkCreate)),
      createAtRoot(Fetch<SdkCreateAtRootFn>(queryInterface, kSdkCreateAtRoot)),
      initialise(Fetch<SdkInitialiseFn>(queryInterface, kSdkInitialise)),
      postInitQuery(Fetch<SdkPostInitQueryFn>(queryInterface, kSdkPostInitQuery)),
      refresh(Fetch<SdkRefreshFn>(queryInterface, kSdkRefresh)),
      deviceCount(Fetch<SdkDeviceCountFn>(queryInterface, kSdkDeviceCount)),
      deviceClass(Fetch<SdkDeviceClassFn>(queryInterface, kSdkDeviceClass)),
      deviceName(Fetch<SdkDeviceNameFn>(queryInterface, kSdkDeviceName)),
      sensorCount(Fetch<SdkSensorCountFn>(queryInterface, kSdkSensorCount)),
      sensorReading(Fetch<SdkSensorReadingFn>(queryInterface, kSdkSensorReading)),
      processorTemperature(
          Fetch<SdkProcessorTemperatureFn>(queryInterface, kSdkProcessorTemperature)),
      memorySize(Fetch<SdkMemorySizeFn>(queryInterface, kSdkMemorySize)),
      memoryType(Fetch<SdkMemoryTypeFn>(queryInterface, kSdkMemoryType)),
      memoryModuleName(Fetch<SdkMemoryModuleNameFn>(queryInterface, kSdkMemoryModuleName)),
      close(Fetch<SdkCloseFn>(queryInterface, kSdkClose)),
      destroy(Fetch<SdkDestroyFn>(queryInterface, kSdkDestroy)),
      releaseString(Fetch<SdkReleaseStringFn>(queryInterface, kSdkReleaseString)),
      createWithSettings(Fetch<SdkCreateWithSettingsFn>(queryInterface, kSdkCreateWithSettings)),
      sensorSource(Fetch<SdkSensorSourceFn>(queryInterface, kSdkSensorSource)),
      notes(Fetch<SdkNotesFn>(queryInterface, kSdkNotes)) {}

std::string CPUIDSDK::TakeString(char* text) const {
  if (text == nullptr) return {};
  // The text is copied, with invalid UTF-8 handled by ValidUtf8, before the provider's buffer is
  // released; reading it after Release would touch freed memory. A null text gives an empty string
  // and releases nothing.
  std::string copy = text::ValidUtf8(text);
  Release(text);
  return copy;
}

void CPUIDSDK::Release(char* text) const {
  // Without a releaseString entry point, the string is left with the provider.
  if (text != nullptr && releaseString != nullptr) releaseString(text);
}

}  // namespace quarnel
