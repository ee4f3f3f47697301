// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts a byte stream into display frames. Bytes may arrive split, glued together or mixed
// with garbage: anything before a lead byte is dropped, and after a frame that fails its
// checks the reader resynchronises on the next lead byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "device/display_frame.h"

namespace quarnel {

struct ReceivedFrame {
  DisplayFrame bytes{};
  DecodedFrame decoded;
};

class DisplayFrameReader {
 public:
  // Takes the next bytes of the stream and returns every frame they complete, in order.
  std::vector<ReceivedFrame> Feed(std::span<const std::uint8_t> bytes);
  // Bytes of a frame begun but not yet complete.
  std::size_t Pending() const { return buffer_.size(); }

 private:
  std::vector<std::uint8_t> buffer_;
};

}  // namespace quarnel
