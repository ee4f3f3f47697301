// SPDX-License-Identifier: GPL-3.0-or-later
// Installed memory from an SMBIOS table laid out as the firmware gives it to Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sdk_abi.h"
#include "smbios_memory.h"

namespace quarnel::provider {
namespace {

// Builds raw SMBIOS bytes. Each structure is a 4-byte header, its formatted part and its string
// set, with handles numbered in the order structures are added.
class Table {
 public:
  // A structure: its formatted part (type, length and handle are filled in) and strings.
  Table& Add(std::uint8_t type, std::vector<std::uint8_t> formatted,
             std::vector<std::string> strings = {}) {
    // The header goes in front: type, then length, then the handle as a little-endian word whose
    // high byte is 0. The length counts the header too, as SMBIOS lays it out.
    formatted.insert(formatted.begin(), {type, 0, static_cast<std::uint8_t>(count_++), 0});
    formatted[1] = static_cast<std::uint8_t>(formatted.size());
    for (std::uint8_t b : formatted) bytes_.push_back(std::byte{b});
    for (const std::string& text : strings) {
      for (char c : text) bytes_.push_back(std::byte(static_cast<unsigned char>(c)));
      bytes_.push_back(std::byte{0});
    }
    // A structure without strings still ends in two zero bytes. With strings, the zero after the
    // last string and this final zero make the double terminator.
    if (strings.empty()) bytes_.push_back(std::byte{0});
    bytes_.push_back(std::byte{0});
    return *this;
  }
  // A memory device of SMBIOS 2.7: size word, type, part number string 1.
  Table& Module(std::uint16_t size, std::uint8_t memoryType, const std::string& part,
                std::uint32_t extendedMb = 0) {
    // Offsets are those of the whole structure, so put subtracts the 4 header bytes that Add
    // prepends. Values are written little-endian.
    std::vector<std::uint8_t> formatted(0x22 - 4, 0);
    const auto put = [&formatted](std::size_t at, std::uint64_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) formatted[at - 4 + i] = (value >> (8 * i)) & 0xFF;
    };
    put(0x0C, size, 2);
    put(0x12, memoryType, 1);
    // The part-number field refers to string 1 when a part is given, and 0 means no string.
    put(0x1A, part.empty() ? 0 : 1, 1);
    put(0x1C, extendedMb, 4);
    return Add(17, formatted, part.empty() ? std::vector<std::string>{} : std::vector{part});
  }
  const std::vector<std::byte>& Bytes() const { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
  int count_ = 0;
};

TEST(SmbiosMemory, FittedModulesAddUpWithTheFirstModulesType) {
  Table table;
  // The expected total is 16384 + 32768 MB. The empty slot and the 512 KB module add nothing, and
  // the 0x7FFF module takes its size from the extended field. Trailing spaces are trimmed from
  // part numbers, and Not Specified is left out.
  table.Add(0, std::vector<std::uint8_t>(0x14, 0), {"American Megatrends", "F20"})
      .Module(16384, 0x1A, "F4-3200C16-16GVK  ")
      .Module(0, 0x02, "")  // an empty slot
      .Module(0x7FFF, 0x1A, "F4-3200C16-32GVK", 32768)
      .Module(0x8000 | 512, 0x1A, "Not Specified")  // 512 KB, below a megabyte
      .Add(127, {});
  const MemoryInfo info = ParseSmbiosMemory(table.Bytes());
  EXPECT_EQ(info.sizeMb, 16384 + 32768);
  EXPECT_EQ(info.type, sdk::kMemoryDdr4);
  EXPECT_EQ(info.partNumbers, (std::vector<std::string>{"F4-3200C16-16GVK", "F4-3200C16-32GVK"}));
}

TEST(SmbiosMemory, TypesOfTheDisplay) {
  // The module's type code decides the shown type. This test expects 0x18 and 0x22 to give DDR3
  // and DDR5, and an unmapped 0x1E to give 0.
  for (const auto& [code, expected] :
       {std::pair{0x18, sdk::kMemoryDdr3}, std::pair{0x22, sdk::kMemoryDdr5}, std::pair{0x1E, 0}}) {
    Table table;
    table.Module(8192, static_cast<std::uint8_t>(code), "PART");
    EXPECT_EQ(ParseSmbiosMemory(table.Bytes()).type, expected) << code;
  }
}

TEST(SmbiosMemory, NoModulesOrACutTableGiveNoSize) {
  Table none;
  none.Add(0, std::vector<std::uint8_t>(0x14, 0), {"vendor"}).Add(127, {});
  // A table with no memory device structure reports sizeMb as -1 rather than 0.
  EXPECT_EQ(ParseSmbiosMemory(none.Bytes()).sizeMb, -1);
  Table cut;
  cut.Module(8192, 0x1A, "PART");
  const auto& bytes = cut.Bytes();
  // Dropping the last two bytes leaves the string set unterminated, and the first 10 bytes cut the
  // formatted part short. Both, like an empty span, must give -1.
  EXPECT_EQ(ParseSmbiosMemory(std::span(bytes).first(bytes.size() - 2)).sizeMb, -1);
  EXPECT_EQ(ParseSmbiosMemory(std::span(bytes).first(10)).sizeMb, -1);
  EXPECT_EQ(ParseSmbiosMemory({}).sizeMb, -1);
}

}  // namespace
}  // namespace quarnel::provider
