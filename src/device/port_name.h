// Port names out of the friendly names serial devices carry ("USB Serial Device (COM12)").
#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// The text after the first "(" (all of it when there is none) without the ")" at its end.
std::string PortNameFromFriendlyName(std::string_view friendlyName);

// Whether a name cut out of a friendly name is a serial port ("COM..."; case matters).
bool IsSerialPortName(std::string_view portName);

}  // namespace quarnel
