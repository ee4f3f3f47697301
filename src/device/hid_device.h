// SPDX-License-Identifier: GPL-3.0-or-later
// The HID display as the rest of the program sees it: open by ids, write reports, close.
// One implementation calls hidapi; tests put a recording one in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace quarnel {

class HidDevice {
 public:
  virtual ~HidDevice() = default;

  // Opens the first device with these ids. True when a device is now held.
  virtual bool Open(std::uint16_t vendorId, std::uint16_t productId) = 0;

  // Sends one output report; its first byte is the report id. False when the write failed.
  virtual bool Write(std::span<const std::uint8_t> report) = 0;

  // Releases the held device, if any.
  virtual void Close() = 0;
};

// hidapi on its hidraw backend. The library is shut down when the last such device object
// is destroyed, after its handle has been closed.
std::unique_ptr<HidDevice> MakeHidapiDevice();

}  // namespace quarnel
