// SPDX-License-Identifier: GPL-3.0-or-later
// Walking a text line by line without copying it.
#pragma once

#include <string_view>

namespace quarnel::text {

struct Line {
  std::string_view content;  // without its end
  std::string_view end;      // "\n", "\r\n", "\r", or empty for a last line without one
};

// Takes the first line off `rest`: a line ends at "\n", "\r\n" or a lone "\r" (files from
// old Macs and some Windows editors end lines with CR alone). False once `rest` is empty.
// Inline: parsers call it once per line of files with millions of lines.
inline bool NextLine(std::string_view& rest, Line& line) {
  if (rest.empty()) return false;
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != '\n' && rest[end] != '\r') ++end;
  if (end == rest.size()) {
    line = {rest, {}};
    rest = {};
    return true;
  }
  const std::size_t endLength =
      (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
  line = {rest.substr(0, end), rest.substr(end, endLength)};
  rest.remove_prefix(end + endLength);
  return true;
}

}  // namespace quarnel::text
