// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the simulator's frame reader: any bytes from a serial line, cut into
// any pieces, give the same frames as the whole stream at once, and never more buffered than
// one frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "device/display_frame_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarnel;
  if (size == 0) return 0;
  // The first byte chooses how the rest is cut: pieces of 1 to 32 bytes.
  const std::size_t piece = (data[0] % 32) + 1;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  DisplayFrameReader whole;
  const std::vector<ReceivedFrame> expected = whole.Feed(stream);

  DisplayFrameReader cut;
  std::vector<ReceivedFrame> got;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const auto frames = cut.Feed(stream.subspan(at, std::min(piece, stream.size() - at)));
    got.insert(got.end(), frames.begin(), frames.end());
    if (cut.Pending() >= kFrameSize) std::abort();
  }
  if (got.size() != expected.size() || cut.Pending() != whole.Pending()) std::abort();
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].bytes != expected[i].bytes) std::abort();
  }
  return 0;
}
