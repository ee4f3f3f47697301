/*
 * Cuts a port name out of a serial device's friendly name and tells whether it names a COM port.
 */
#include "device/port_name.h"

namespace quarnel {

std::string PortNameFromFriendlyName(std::string_view friendlyName) {
  std::string_view name = friendlyName;
  // Without a "(" the whole text is kept, and every trailing ")" is dropped, so "(COM3))" gives
  // COM3.
  if (const auto open = name.find('('); open != std::string_view::npos) {
    name.remove_prefix(open + 1);
  }
  while (!name.empty() && name.back() == ')') name.remove_suffix(1);
  return std::string(name);
}

bool IsSerialPortName(std::string_view portName) { return portName.starts_with("COM"); }

}  // namespace quarnel
