// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/port_choice.h"

#include "device/display_models.h"
#include "text/trim.h"

namespace quarnel {
// Both ids are trimmed and parsed; if either fails to parse the result is an empty string, else
// the numeric overload formats them.
std::string UsbIdText(std::string_view vendorId, std::string_view productId) {
  const auto vendor = ParseUsbIdHex(text::Trim(vendorId));
  const auto product = ParseUsbIdHex(text::Trim(productId));
  if (!vendor || !product) return {};
  return UsbIdText(*vendor, *product);
}

namespace {

// Only serial-frame models count; the port's usbId is compared as text, so it matches only when
// written exactly as UsbIdText formats it.
bool IsSerialDisplay(std::string_view usbId) {
  for (const DisplayModel& model : kDisplayModels) {
    if (model.protocol == DisplayProtocol::kSerialFrames &&
        usbId == UsbIdText(model.vendorId, model.productId)) {
      return true;
    }
  }
  return false;
}

}  // namespace

PortChoice ChoosePort(const SerialPortInfo& port, bool probeAll, bool named) {
  // A named port or probeAll accepts any port, even one with no USB id; otherwise only a known
  // serial display passes.
  if (named || probeAll || IsSerialDisplay(port.usbId)) return {true, {}};
  // An empty usbId gets its own reason, since there is no id to show.
  if (port.usbId.empty()) return {false, "not the display: not a USB device"};
  return {false, "not the display: " + port.usbId};
}

}  // namespace quarnel
