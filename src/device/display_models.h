// SPDX-License-Identifier: GPL-3.0-or-later
// The display models' USB ids as the system writes them, and the model a pair of ids names
// (the table itself is catalog/display_models.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/display_models.h"

namespace quarnel {

// A USB id of one to four hexadecimal digits in either case (udev's PRODUCT property leaves
// out leading zeros, sysfs does not); nothing for anything else.
std::optional<std::uint16_t> ParseUsbIdHex(std::string_view text);

// "vvvv:pppp" in lower case, as lsusb and the udev rules write the ids.
std::string UsbIdText(std::uint16_t vendorId, std::uint16_t productId);
// "VID_VVVV&PID_PPPP" in upper case, as device-interface names carry them.
std::string InterfaceIdText(std::uint16_t vendorId, std::uint16_t productId);

// The model with these ids; null for another device.
const DisplayModel* FindDisplayModel(std::uint16_t vendorId, std::uint16_t productId);

}  // namespace quarnel
