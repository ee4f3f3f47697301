// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the adapters DXGI lists, by their drivers' descriptions, the one with the main
// screen first (DXGI's own order). The root and the hardware database are Linux's.
#include "graphics_adapters.h"
#include "hardware/display_adapter_reader.h"

namespace quarnel {

std::vector<std::string> ReadDisplayAdapterNames(const std::string& /*root*/) {
  std::vector<std::string> names;
  for (windows::GraphicsAdapter& adapter : windows::ListGraphicsAdapters()) {
    if (!adapter.name.empty()) names.push_back(std::move(adapter.name));
  }
  return names;
}

std::vector<std::string> ReadDisplayAdapterNames(const std::string& root,
                                                 DeviceDatabase& /*database*/) {
  return ReadDisplayAdapterNames(root);
}

}  // namespace quarnel
