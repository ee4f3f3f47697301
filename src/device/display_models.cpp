#include "device/display_models.h"

#include <cstdio>

namespace quarnel {

std::optional<std::uint16_t> ParseUsbIdHex(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return static_cast<std::uint16_t>(value);
}

std::string UsbIdText(std::uint16_t vendorId, std::uint16_t productId) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", vendorId, productId);
  return text;
}

std::string InterfaceIdText(std::uint16_t vendorId, std::uint16_t productId) {
  char text[24];
  std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", vendorId, productId);
  return text;
}

const DisplayModel* FindDisplayModel(std::uint16_t vendorId, std::uint16_t productId) {
  for (const DisplayModel& model : kDisplayModels) {
    if (model.vendorId == vendorId && model.productId == productId) return &model;
  }
  return nullptr;
}

}  // namespace quarnel
