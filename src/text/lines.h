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
bool NextLine(std::string_view& rest, Line& line);

}  // namespace quarnel::text
