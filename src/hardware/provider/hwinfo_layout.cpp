// SPDX-License-Identifier: GPL-3.0-or-later
#include "hwinfo_layout.h"

#include <cstring>
#include <string>

#include "sdk_abi.h"

namespace quarnel::provider {
namespace {

std::uint32_t U32(std::span<const std::byte> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::to_integer<std::uint32_t>(bytes[at + i]) << (8 * i);
  }
  return value;
}

std::int64_t I64(std::span<const std::byte> bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    value |= std::to_integer<std::uint64_t>(bytes[at + i]) << (8 * i);
  }
  return static_cast<std::int64_t>(value);
}

double F64(std::span<const std::byte> bytes, std::size_t at) {
  const std::uint64_t bits = static_cast<std::uint64_t>(I64(bytes, at));
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A fixed-size text field, up to its first NUL, as UTF-8.
std::string Text(std::span<const std::byte> bytes, std::size_t at, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = std::to_integer<unsigned char>(bytes[at + i]);
    if (c == 0) break;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// An array of count elements of stride bytes at offset, each at least minimum bytes,
// lies wholly inside the copy.
bool Fits(std::size_t total, std::uint64_t offset, std::uint64_t stride, std::uint64_t count,
          std::size_t minimum) {
  if (count == 0) return offset <= total;
  if (stride < minimum || offset > total) return false;
  return (total - offset) / stride >= count;
}

int ClassOf(std::uint32_t type) {
  switch (type) {
    case 1: return sdk::kSensorTemperature;
    case 3: return sdk::kSensorFan;
    case 5: return sdk::kSensorPower;
    case 6: return sdk::kSensorClock;
    case 7: return sdk::kSensorUtilisation;
    default: return 0;
  }
}

// HWiNFO names its chips by what they measure: "CPU [#0]: AMD Ryzen 7 5800X: Enhanced",
// "GPU [#0]: NVIDIA GeForce RTX 3070", and the board's Super I/O by board and chip:
// "ASUS ROG STRIX B550-F GAMING (Nuvoton NCT6798D)".
HardwareKind KindOf(const std::string& sensorName) {
  if (sensorName.rfind("CPU [", 0) == 0) return HardwareKind::kProcessor;
  if (sensorName.rfind("GPU [", 0) == 0) return HardwareKind::kGpu;
  for (const char* chip : {"(Nuvoton", "(ITE", "(Fintek", "(Winbond", "(SMSC"}) {
    if (sensorName.find(chip) != std::string::npos) return HardwareKind::kMainboard;
  }
  return HardwareKind::kOther;
}

}  // namespace

std::optional<HwinfoMemory> ParseHwinfoMemory(std::span<const std::byte> bytes) {
  if (bytes.size() < kHwinfoHeaderSize) return std::nullopt;
  static constexpr char kLive[4] = {'H', 'W', 'i', 'S'};
  if (std::memcmp(bytes.data(), kLive, sizeof kLive) != 0) return std::nullopt;
  const std::uint32_t sensorOffset = U32(bytes, 20);
  const std::uint32_t sensorStride = U32(bytes, 24);
  const std::uint32_t sensorCount = U32(bytes, 28);
  const std::uint32_t readingOffset = U32(bytes, 32);
  const std::uint32_t readingStride = U32(bytes, 36);
  const std::uint32_t readingCount = U32(bytes, 40);
  if (!Fits(bytes.size(), sensorOffset, sensorStride, sensorCount, kHwinfoSensorSize) ||
      !Fits(bytes.size(), readingOffset, readingStride, readingCount, kHwinfoReadingSize)) {
    return std::nullopt;
  }
  HwinfoMemory memory;
  memory.pollTime = I64(bytes, 12);
  std::vector<std::string> sensorNames;
  sensorNames.reserve(sensorCount);
  for (std::uint32_t i = 0; i < sensorCount; ++i) {
    sensorNames.push_back(Text(bytes, sensorOffset + std::size_t{i} * sensorStride + 8, 128));
  }
  for (std::uint32_t i = 0; i < readingCount; ++i) {
    const std::size_t at = readingOffset + std::size_t{i} * readingStride;
    const int sensorClass = ClassOf(U32(bytes, at));
    const std::uint32_t sensor = U32(bytes, at + 4);
    if (sensorClass == 0 || sensor >= sensorNames.size()) continue;
    ProgramReading reading;
    reading.hardware = sensorNames[sensor];
    reading.kind = KindOf(reading.hardware);
    reading.sensorClass = sensorClass;
    reading.label = Text(bytes, at + 12, 128);
    const std::string unit = Text(bytes, at + 268, 16);
    reading.value = F64(bytes, at + 284);
    // HWiNFO shows temperatures in °F when its user chose so, in the shared memory too.
    if (sensorClass == sdk::kSensorTemperature && !unit.empty() && unit.back() == 'F') {
      reading.value = (reading.value - 32.0) * 5.0 / 9.0;
    }
    // Watts and MHz as the display shows them; HWiNFO may publish mW or GHz nowhere we
    // know of, so another unit is left out rather than shown scaled wrong.
    if (sensorClass == sdk::kSensorPower && unit != "W") continue;
    if (sensorClass == sdk::kSensorClock && unit != "MHz") continue;
    memory.readings.push_back(std::move(reading));
  }
  return memory;
}

}  // namespace quarnel::provider
