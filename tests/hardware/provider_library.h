// SPDX-License-Identifier: GPL-3.0-or-later
// The built sensor provider, loaded the way the program loads it: dlopen and the one
// export QueryInterface.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sdk_abi.h"

namespace quarnel::test {

// Owns the dlopen handle for the test's lifetime; Query answers null when the library or its
// export failed to load, or when the export knows no such id.
class ProviderLibrary {
 public:
  ProviderLibrary() {
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here, where
    // dlerror can report it.
    module_ = ::dlopen(QUARNEL_BIN_DIR "/libquarnelsensors.so", RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) return;
    // If dlsym fails, query_ stays null and IsLoaded is false, while module_ stays open until the
    // destructor.
    query_ = reinterpret_cast<SdkQueryInterfaceFn>(::dlsym(module_, "QueryInterface"));
  }
  ~ProviderLibrary() {
    if (module_ != nullptr) ::dlclose(module_);
  }
  ProviderLibrary(const ProviderLibrary&) = delete;
  ProviderLibrary& operator=(const ProviderLibrary&) = delete;

  bool IsLoaded() const { return query_ != nullptr; }
  void* Query(std::uint32_t id) const { return query_ != nullptr ? query_(id) : nullptr; }
  template <typename Fn>
  Fn Get(std::uint32_t id) const {
    return reinterpret_cast<Fn>(Query(id));
  }

 private:
  void* module_ = nullptr;
  SdkQueryInterfaceFn query_ = nullptr;
};

// One provider instance over a root folder, released when it goes out of scope.
class ProviderInstance {
 public:
  ProviderInstance(const ProviderLibrary& library, const std::string& root) : library_(library) {
    // The handle may be null; the destructor then skips destroy, and the test asserts on Handle.
    handle_ = library.Get<SdkCreateAtRootFn>(kSdkCreateAtRoot)(root.c_str());
  }
  ~ProviderInstance() {
    if (handle_ != nullptr) library_.Get<SdkDestroyFn>(kSdkDestroy)(handle_);
  }
  ProviderInstance(const ProviderInstance&) = delete;
  ProviderInstance& operator=(const ProviderInstance&) = delete;

  QuarnelSdkHandle Handle() const { return handle_; }
  void Refresh() const { library_.Get<SdkRefreshFn>(kSdkRefresh)(handle_); }
  int DeviceCount() const { return library_.Get<SdkDeviceCountFn>(kSdkDeviceCount)(handle_); }
  int DeviceClass(int device) const {
    return library_.Get<SdkDeviceClassFn>(kSdkDeviceClass)(handle_, device);
  }
  // The text is copied before the provider's release call frees it, so memory the library
  // allocated is freed by the library.
  std::optional<std::string> TakeString(char* text) const {
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    library_.Get<SdkReleaseStringFn>(kSdkReleaseString)(text);
    return copy;
  }
  std::optional<std::string> DeviceName(int device) const {
    return TakeString(library_.Get<SdkDeviceNameFn>(kSdkDeviceName)(handle_, device));
  }
  int SensorCount(int device, int sensorClass) const {
    return library_.Get<SdkSensorCountFn>(kSdkSensorCount)(handle_, device, sensorClass);
  }
  // The value of a sensor, nothing when the provider reports a failed reading.
  std::optional<float> Reading(int device, int sensor, int sensorClass) const {
    int id = 0;
    int raw = 0;
    char* name = nullptr;
    float value = -12345.0f;
    float low = 0.0f;
    float high = 0.0f;
    const int ok = library_.Get<SdkSensorReadingFn>(kSdkSensorReading)(
        handle_, device, sensor, sensorClass, &id, &name, &raw, &value, &low, &high);
    // A failed reading must leave name null; a string handed out there would never be released.
    if (ok == 0) {
      EXPECT_EQ(name, nullptr) << "a failed reading hands out no string";
      return std::nullopt;
    }
    EXPECT_NE(name, nullptr);
    // Released at once; only the value is returned.
    TakeString(name);
    return value;
  }

 private:
  // A reference: the library must outlive every instance made from it, since each call looks its
  // function up through it.
  const ProviderLibrary& library_;
  QuarnelSdkHandle handle_ = nullptr;
};

}  // namespace quarnel::test
