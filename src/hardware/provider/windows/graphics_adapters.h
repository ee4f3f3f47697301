// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's graphics adapters as DXGI lists them: the one with the main screen first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu_engines.h"

namespace quarnel::windows {

struct GraphicsAdapter {
  std::string name;  // the driver's description, "NVIDIA GeForce RTX 3070"
  unsigned vendorId = 0;
  unsigned deviceId = 0;
  provider::AdapterLuid luid{};
  std::uint64_t dedicatedMemory = 0;  // bytes; 0 for most integrated GPUs
};

inline constexpr unsigned kVendorNvidia = 0x10DE;
inline constexpr unsigned kVendorAmd = 0x1002;
inline constexpr unsigned kVendorIntel = 0x8086;

// Hardware adapters only: Windows' software renderer ("Microsoft Basic Render Driver") is
// left out. Empty when DXGI cannot be asked.
std::vector<GraphicsAdapter> ListGraphicsAdapters();

}  // namespace quarnel::windows
