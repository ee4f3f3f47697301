#include "device/port_choice.h"

#include <optional>

#include "text/trim.h"

namespace quarnel {
namespace {

std::optional<std::string> LowerHexId(std::string_view id) {
  id = text::Trim(id);
  if (id.empty() || id.size() > 4) return std::nullopt;
  std::string out(4 - id.size(), '0');
  for (const char c : id) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
      out += c;
    } else if (c >= 'A' && c <= 'F') {
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::string UsbIdText(std::string_view vendorId, std::string_view productId) {
  const auto vendor = LowerHexId(vendorId);
  const auto product = LowerHexId(productId);
  if (!vendor || !product) return {};
  return *vendor + ":" + *product;
}

PortChoice ChoosePort(const SerialPortInfo& port, bool probeAll, bool named) {
  if (named || probeAll || port.usbId == kSerialDisplayUsbId) return {true, {}};
  if (port.usbId.empty()) return {false, "not the display: not a USB device"};
  return {false, "not the display: " + port.usbId};
}

}  // namespace quarnel
