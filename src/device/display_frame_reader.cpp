// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/display_frame_reader.h"

#include <algorithm>

namespace quarnel {

std::vector<ReceivedFrame> DisplayFrameReader::Feed(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  std::vector<ReceivedFrame> frames;
  std::size_t start = 0;
  for (;;) {
    const auto lead =
        std::find(buffer_.begin() + static_cast<std::ptrdiff_t>(start), buffer_.end(), kFrameLead);
    start = static_cast<std::size_t>(lead - buffer_.begin());
    if (buffer_.size() - start < kFrameSize) break;
    ReceivedFrame frame;
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(start), kFrameSize,
                frame.bytes.begin());
    frame.decoded = DecodeFrame(frame.bytes);
    // A good frame is consumed whole; a bad one only by its lead byte, so a real frame
    // that begins inside it is still found.
    start += frame.decoded.fault == FrameFault::kNone ? kFrameSize : 1;
    frames.push_back(frame);
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start));
  return frames;
}

}  // namespace quarnel
