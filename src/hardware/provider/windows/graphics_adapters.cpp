// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphics_adapters.h"

#include <dxgi.h>
#include <windows.h>

#include "wide_text.h"

namespace quarnel::windows {
namespace {

template <typename Interface>
void Release(Interface* object) {
  if (object != nullptr) object->Release();
}

}  // namespace

std::vector<GraphicsAdapter> ListGraphicsAdapters() {
  std::vector<GraphicsAdapter> adapters;
  IDXGIFactory1* factory = nullptr;
  if (FAILED(::CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) {
    return adapters;
  }
  IDXGIAdapter1* adapter = nullptr;
  // Indexes count up from 0 until EnumAdapters1 answers DXGI_ERROR_NOT_FOUND past the last
  // adapter.
  for (UINT index = 0; factory->EnumAdapters1(index, &adapter) != DXGI_ERROR_NOT_FOUND; ++index) {
    DXGI_ADAPTER_DESC1 description{};
    const bool described = SUCCEEDED(adapter->GetDesc1(&description));
    // Released at once, before any continue, since only the copied description is used afterwards.
    Release(adapter);
    // The software renderer is not always flagged as such; its ids are fixed.
    const bool basicRender = description.VendorId == 0x1414 && description.DeviceId == 0x8C;
    if (!described || (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0 || basicRender) {
      continue;
    }
    GraphicsAdapter found;
    found.name = Utf8FromWide(description.Description);
    found.vendorId = description.VendorId;
    found.deviceId = description.DeviceId;
    // The LUID is the key for the duplicate check below and for matching these adapters to vendor
    // libraries' GPUs.
    found.luid = {description.AdapterLuid.HighPart, description.AdapterLuid.LowPart};
    found.dedicatedMemory = description.DedicatedVideoMemory;
    // An adapter with several outputs is listed once.
    bool seen = false;
    // The first entry with a LUID wins; later ones with the same LUID are dropped, keeping DXGI's
    // order.
    for (const GraphicsAdapter& other : adapters) seen |= other.luid == found.luid;
    if (!seen) adapters.push_back(std::move(found));
  }
  // Only reached after the factory was created, so it is non-null here.
  Release(factory);
  return adapters;
}

}  // namespace quarnel::windows
