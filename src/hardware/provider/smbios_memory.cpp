// SPDX-License-Identifier: GPL-3.0-or-later
#include "smbios_memory.h"

#include <limits>
#include <string>
#include <vector>

#include "sdk_abi.h"
#include "value_parser.h"

namespace quarnel::provider {
namespace {

// Structure types from the table: a memory device slot, and the end-of-table marker.
constexpr std::uint8_t kMemoryDevice = 17;
constexpr std::uint8_t kEndOfTable = 127;

// There is no bounds check; every caller checks offsets against the table size first.
unsigned Byte(std::span<const std::byte> bytes, std::size_t at) {
  return std::to_integer<unsigned>(bytes[at]);
}

// Words and dwords are little-endian: bytes 0x00 0x20 give 0x2000.
unsigned Word(std::span<const std::byte> bytes, std::size_t at) {
  return Byte(bytes, at) | (Byte(bytes, at + 1) << 8);
}

std::uint64_t Dword(std::span<const std::byte> bytes, std::size_t at) {
  return Word(bytes, at) | (std::uint64_t{Word(bytes, at + 2)} << 16);
}

// Unlisted memory types map to 0.
int TypeCode(unsigned type) {
  switch (type) {
    case 0x18: return sdk::kMemoryDdr3;
    case 0x1A: return sdk::kMemoryDdr4;
    case 0x22: return sdk::kMemoryDdr5;
    default: return 0;
  }
}

}  // namespace

MemoryInfo ParseSmbiosMemory(std::span<const std::byte> table) {
  MemoryInfo info;
  std::uint64_t totalMb = 0;
  bool typeSet = false;
  std::size_t at = 0;
  // Four bytes is the smallest header: type, length and a two-byte handle.
  while (at + 4 <= table.size()) {
    const unsigned type = Byte(table, at);
    const std::size_t length = Byte(table, at + 1);
    // A length below the header, or one that runs past the table, stops the walk.
    if (length < 4 || at + length > table.size()) break;
    // The strings follow up to the two NULs that end the set (a structure without strings
    // has the two NULs alone).
    std::size_t end = at + length;
    // Scanning starts at the end of the formatted part and stops at the first two consecutive
    // NULs.
    while (end + 1 < table.size() && !(Byte(table, end) == 0 && Byte(table, end + 1) == 0)) {
      ++end;
    }
    // If no double NUL is found before the table ends, the structure is incomplete and the walk
    // stops.
    if (end + 1 >= table.size()) break;
    std::vector<std::string> strings;
    std::string current;
    // Strings are collected in order, because string numbers in the formatted part are 1-based
    // positions in this list.
    for (std::size_t i = at + length; i < end; ++i) {
      if (Byte(table, i) == 0) {
        strings.push_back(std::move(current));
        current.clear();
      } else {
        current += static_cast<char>(Byte(table, i));
      }
    }
    if (!current.empty()) strings.push_back(std::move(current));
    // Stepping past both NULs lands on the next structure's header.
    end += 2;
    // String number 0 means "no string", as does a number past the last string.
    const auto text = [&strings](unsigned number) {
      return number == 0 || number > strings.size() ? std::string()
                                                    : std::string(Trim(strings[number - 1]));
    };
    // A length of at least 0x15 covers the size word at 0x0C and the type byte at 0x12.
    if (type == kMemoryDevice && length >= 0x15) {
      const unsigned size = Word(table, at + 0x0C);
      std::uint64_t mb = 0;
      // 0x7FFF sends the size to the extended dword at 0x1C, whose top bit is masked off.
      if (size == 0x7FFF && length >= 0x20) {
        mb = Dword(table, at + 0x1C) & 0x7FFFFFFFu;
      } else if (size != 0 && size != 0xFFFF) {
        // With bit 15 set, the size is in KB and is divided down to MB: 0x8000|512 gives 0 MB and
        // the slot is skipped. 0x2000 gives 8192 MB.
        mb = (size & 0x8000u) != 0 ? (size & 0x7FFFu) / 1024 : size;
      }
      if (mb > 0) {
        totalMb += mb;
        // Only the first fitted module sets the type; later modules may differ.
        if (!typeSet) {
          info.type = TypeCode(Byte(table, at + 0x12));
          typeSet = true;
        }
        // A part number needs a formatted part longer than 0x1A, which rules out older, shorter
        // structures.
        const std::string part = length > 0x1A ? text(Byte(table, at + 0x1A)) : std::string();
        if (!part.empty() && !IsPlaceholder(part)) info.partNumbers.push_back(part);
      }
    }
    // The end-of-table structure is still examined before the walk stops at it.
    if (type == kEndOfTable) break;
    at = end;
  }
  if (totalMb > 0) {
    // A total that overflows int is reported as -1. With no fitted module, sizeMb keeps
    // MemoryInfo's default.
    info.sizeMb = totalMb > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                      ? -1
                      : static_cast<int>(totalMb);
  }
  return info;
}

}  // namespace quarnel::provider
