// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/display_models.h"

#include <charconv>
#include <cstdio>

namespace quarnel {

std::optional<std::uint16_t> ParseUsbIdHex(std::string_view text) {
  // Four hex digits always fit in 16 bits, so from_chars cannot overflow here.
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::uint16_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The end check rejects trailing characters: "57g" gives nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string UsbIdText(std::uint16_t vendorId, std::uint16_t productId) {
  char text[16];
  // Each id is padded to four digits: 0x2E3C and 0x5740 give "2e3c:5740".
  std::snprintf(text, sizeof text, "%04x:%04x", vendorId, productId);
  return text;
}

std::string InterfaceIdText(std::uint16_t vendorId, std::uint16_t productId) {
  char text[24];
  std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", vendorId, productId);
  return text;
}

// A linear search of the table that returns the first row with both ids equal.
const DisplayModel* FindDisplayModel(std::uint16_t vendorId, std::uint16_t productId) {
  for (const DisplayModel& model : kDisplayModels) {
    if (model.vendorId == vendorId && model.productId == productId) return &model;
  }
  return nullptr;
}

}  // namespace quarnel
