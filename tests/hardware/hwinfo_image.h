// SPDX-License-Identifier: GPL-3.0-or-later
// HWiNFO's sensor shared memory as HWiNFO lays it out (see hwinfo_layout.h), built byte
// by byte from a list of chips and readings, so tests stand where HWiNFO stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace quarnel::test {

// One chip of the image; its name goes into the chip's 128-byte name field, cut to 127 bytes.
struct HwinfoChip {
  std::string name;
};

// One reading; Bytes writes entry i into reading element i and gives it the id 1000 + i.
struct HwinfoEntry {
  std::uint32_t type;  // 1 temperature, 2 voltage, 3 fan, 5 power, 6 clock, 7 usage
  std::uint32_t chip;  // index into the chips
  std::string label;
  std::string unit;  // in the ANSI code page: "\xB0""C"
  double value;
};

// Keeps chips and readings by value and lays them out only when Bytes is called, so one image can
// be rendered with different signatures, element sizes or poll times.
class HwinfoImage {
 public:
  HwinfoImage(std::vector<HwinfoChip> chips, std::vector<HwinfoEntry> entries)
      : chips_(std::move(chips)), entries_(std::move(entries)) {}

  // extra: bytes a newer HWiNFO appends to each element.
  std::vector<std::byte> Bytes(const char* signature = "HWiS", std::size_t extra = 0,
                               std::int64_t pollTime = std::time(nullptr)) const {
    // The element sizes follow from the fields written below. A chip is a 4-byte id, 4 unwritten
    // bytes and two 128-byte names: 8 + 128 + 128 = 264. A reading ends after four 8-byte values
    // starting at 284: 284 + 32 = 316. The extra bytes stay zero.
    const std::size_t sensorSize = 264 + extra;
    const std::size_t readingSize = 316 + extra;
    const std::size_t sensorOffset = 44;
    // The header ends after the 4-byte count at 40, hence 44, and readings follow all chips. For
    // RyzenDesktop (4 chips, 9 readings), 44 + 4 × 264 = 1100, and the whole image is 1100 + 9 ×
    // 316 = 3944 bytes.
    const std::size_t readingOffset = sensorOffset + chips_.size() * sensorSize;
    // The vector starts zero-filled, so every unwritten byte and every text terminator is zero.
    std::vector<std::byte> bytes(readingOffset + entries_.size() * readingSize);
    std::memcpy(bytes.data(), signature, 4);
    Put32(bytes, 4, 2);
    Put32(bytes, 8, 1);
    Put64(bytes, 12, static_cast<std::uint64_t>(pollTime));
    Put32(bytes, 20, sensorOffset);
    Put32(bytes, 24, sensorSize);
    Put32(bytes, 28, chips_.size());
    Put32(bytes, 32, readingOffset);
    Put32(bytes, 36, readingSize);
    Put32(bytes, 40, entries_.size());
    for (std::size_t i = 0; i < chips_.size(); ++i) {
      const std::size_t at = sensorOffset + i * sensorSize;
      Put32(bytes, at, 0xF0000000u + i);
      PutText(bytes, at + 8, chips_[i].name, 128);
      PutText(bytes, at + 136, "renamed by the user", 128);
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::size_t at = readingOffset + i * readingSize;
      const HwinfoEntry& entry = entries_[i];
      Put32(bytes, at, entry.type);
      Put32(bytes, at + 4, entry.chip);
      Put32(bytes, at + 8, 1000 + i);
      PutText(bytes, at + 12, entry.label, 128);
      PutText(bytes, at + 140, "renamed by the user", 128);
      PutText(bytes, at + 268, entry.unit, 16);
      std::uint64_t bits = 0;
      // The double's bit pattern is copied and stored in all four 8-byte value slots.
      std::memcpy(&bits, &entry.value, sizeof bits);
      Put64(bytes, at + 284, bits);
      Put64(bytes, at + 292, bits);
      Put64(bytes, at + 300, bits);
      Put64(bytes, at + 308, bits);
    }
    return bytes;
  }

 private:
  // Writes the low four bytes least significant first, so 0xF0000001 becomes 01 00 00 F0. Higher
  // bits are dropped.
  static void Put32(std::vector<std::byte>& bytes, std::size_t at, std::uint64_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = std::byte((value >> (8 * i)) & 0xFF);
  }
  static void Put64(std::vector<std::byte>& bytes, std::size_t at, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = std::byte((value >> (8 * i)) & 0xFF);
  }
  // Copies at most size - 1 bytes and relies on the zero-filled image for the terminator, so a
  // long name is cut and still ends in zero.
  static void PutText(std::vector<std::byte>& bytes, std::size_t at, const std::string& text,
                      std::size_t size) {
    std::memcpy(bytes.data() + at, text.data(), std::min(text.size(), size - 1));
  }

  std::vector<HwinfoChip> chips_;
  std::vector<HwinfoEntry> entries_;
};

// A desktop with a Ryzen, its board's Super I/O and an NVIDIA card, as HWiNFO names them.
inline HwinfoImage RyzenDesktop() {
  return HwinfoImage({{"System: ASUS ROG STRIX B550-F GAMING"},
                      {"CPU [#0]: AMD Ryzen 7 5800X: Enhanced"},
                      {"ASUS ROG STRIX B550-F GAMING (Nuvoton NCT6798D)"},
                      {"GPU [#0]: NVIDIA GeForce RTX 3070"}},
                     {
                         {1, 1, "Core0 (CCD1)",
                          "\xB0"
                          "C",
                          51.0},
                         {1, 1, "CPU (Tctl/Tdie)",
                          "\xB0"
                          "C",
                          47.5},
                         {5, 1, "CPU Package Power", "W", 35.25},
                         {2, 2, "Vcore", "V", 1.35},
                         {1, 2, "CPU",
                          "\xB0"
                          "C",
                          40.0},
                         {3, 2, "Chassis1", "RPM", 900.0},
                         {3, 2, "CPU", "RPM", 1234.0},
                         {1, 3, "GPU Temperature",
                          "\xB0"
                          "C",
                          58.0},
                         {3, 3, "GPU Fan1", "RPM", 1500.0},
                     });
}

}  // namespace quarnel::test
