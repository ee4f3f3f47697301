// SPDX-License-Identifier: GPL-3.0-or-later
// The one home of the displays Quarnel drives: each model's USB ids and the protocol that
// reaches it. Port choice, the device-notice rules, the HID sender and the udev rules in
// packaging/ (checked by a test) all follow this table.
//
// Adding a display model: a row here; a protocol of its own also needs its builder beside
// display_frame.h or hid_report.h (docs/developer/extending.md walks through it).
#pragma once

#include <cstdint>

namespace quarnel {

enum class DisplayProtocol : std::uint8_t {
  kSerialFrames,  // a USB virtual serial port taking 18-byte frames, one value at a time
  kHidReport,     // a HID device taking a 65-byte report with every value
};

struct DisplayModel {
  const char* name;  // in log lines
  std::uint16_t vendorId;
  std::uint16_t productId;
  DisplayProtocol protocol;
};

inline constexpr DisplayModel kDisplayModels[] = {
    {"serial display", 0x2E3C, 0x5740, DisplayProtocol::kSerialFrames},
    {"HID display", 0x5131, 0x2007, DisplayProtocol::kHidReport},
};

}  // namespace quarnel
