// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the sound devices behind the active playback and recording endpoints, by their
// adapters' names ("Realtek High Definition Audio"), each once, in the order the audio
// service lists them. The root and the hardware database are Linux's.
#include <windows.h>
// clang-format off
#include <initguid.h>
#include <mmdeviceapi.h>
#include <functiondiscoverykeys_devpkey.h>
// clang-format on

#include <algorithm>

#include "hardware/sound_device_reader.h"
#include "wide_text.h"

namespace quarnel {
namespace {

template <typename Interface>
struct ComPointer {
  Interface* object = nullptr;
  ~ComPointer() {
    if (object != nullptr) object->Release();
  }
  Interface** Out() { return &object; }
};

std::string AdapterName(IMMDevice* device) {
  ComPointer<IPropertyStore> store;
  if (FAILED(device->OpenPropertyStore(STGM_READ, store.Out()))) return {};
  std::string name;
  for (const PROPERTYKEY& key : {PKEY_DeviceInterface_FriendlyName, PKEY_Device_DeviceDesc}) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(store.object->GetValue(key, &value)) && value.vt == VT_LPWSTR &&
        value.pwszVal != nullptr) {
      name = windows::Utf8FromWide(value.pwszVal);
    }
    PropVariantClear(&value);
    if (!name.empty()) break;
  }
  return name;
}

std::vector<std::string> EndpointAdapters() {
  std::vector<std::string> names;
  ComPointer<IMMDeviceEnumerator> enumerator;
  if (FAILED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(enumerator.Out())))) {
    return names;
  }
  ComPointer<IMMDeviceCollection> endpoints;
  if (FAILED(enumerator.object->EnumAudioEndpoints(eAll, DEVICE_STATE_ACTIVE, endpoints.Out()))) {
    return names;
  }
  UINT count = 0;
  endpoints.object->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    ComPointer<IMMDevice> device;
    if (FAILED(endpoints.object->Item(i, device.Out()))) continue;
    std::string name = AdapterName(device.object);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace

std::vector<std::string> ReadSoundDeviceNames(const std::string& /*root*/) {
  // The inventory is gathered on a thread of the program's; COM is started for this call
  // when that thread has not started it yet.
  const HRESULT started = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::vector<std::string> names = EndpointAdapters();
  if (SUCCEEDED(started)) ::CoUninitialize();
  return names;
}

std::vector<std::string> ReadSoundDeviceNames(const std::string& root,
                                              DeviceDatabase& /*database*/) {
  return ReadSoundDeviceNames(root);
}

}  // namespace quarnel
