// SPDX-License-Identifier: GPL-3.0-or-later
// HWiNFO's sensor shared memory ("Global\HWiNFO_SENS_SM2", switched on by the user in
// HWiNFO's settings), in the layout HWiNFO publishes for it: a header, then an array of
// sensor (chip) elements, then an array of reading elements, each array placed by offset,
// element size and count given in the header, all packed, little-endian, texts in the
// system's ANSI code page:
//
//   header     0 signature "HWiS" ("DEAD" once HWiNFO stopped), 4 version, 8 revision,
//             12 poll time (64-bit seconds), 20 sensor offset, 24 sensor element size,
//             28 sensor count, 32 reading offset, 36 reading element size, 40 reading count
//   sensor     0 id, 4 instance, 8 original name [128], 136 user's name [128]
//   reading    0 type (1 temperature, 3 fan, 5 power, 6 clock, 7 usage), 4 sensor index,
//              8 reading id, 12 original label [128], 140 user's label [128],
//            268 unit [16], 284 value, 292 minimum, 300 maximum, 308 average (doubles)
//
// Newer versions grow the elements; the sizes in the header are the strides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "program_readings.h"

namespace quarnel::provider {

inline constexpr std::size_t kHwinfoHeaderSize = 44;
inline constexpr std::size_t kHwinfoSensorSize = 264;
inline constexpr std::size_t kHwinfoReadingSize = 316;

struct HwinfoMemory {
  std::int64_t pollTime = 0;             // seconds since 1970, as HWiNFO last polled
  std::vector<ProgramReading> readings;  // of the classes the display shows
};

// The readings of one copy of the shared memory; nothing when it is not HWiNFO's live
// memory (wrong signature, HWiNFO stopped) or its header places an array outside the
// bytes. Texts are taken as Latin-1 (the ANSI code pages agree on the ASCII of names and
// on the degree sign), the original labels rather than the user's renamings.
std::optional<HwinfoMemory> ParseHwinfoMemory(std::span<const std::byte> bytes);

}  // namespace quarnel::provider
