// SPDX-License-Identifier: GPL-3.0-or-later
// Installed memory from the firmware's SMBIOS table (DMTF DSP0134), as Windows hands it to
// any program (GetSystemFirmwareTable 'RSMB'): one Memory Device structure (type 17) per
// slot, with the module's size, type and part number.
//
//   structure  0 type, 1 length of the formatted part, 2 handle; the formatted part is
//              followed by its strings, each NUL-terminated, the set ending in a second NUL
//   type 17   12 size (word: 0 empty slot, 0xFFFF unknown, bit 15 set: KB, 0x7FFF: see
//              28), 18 memory type (0x18 DDR3, 0x1A DDR4, 0x22 DDR5), 26 part number
//              (string number, from SMBIOS 2.3), 28 extended size in MB (from 2.7)
#pragma once

#include <cstddef>
#include <span>

#include "memory_info.h"

namespace quarnel::provider {

// The fitted modules' total, the first module's type and every part number; sizeMb -1
// when the table lists no fitted module. Structures that run past the end stop the walk.
MemoryInfo ParseSmbiosMemory(std::span<const std::byte> table);

}  // namespace quarnel::provider
