/*
 * Takes one line off the front of a text view, as views into that text, ending at LF, CRLF or a
 * lone CR.
 */
#include "text/lines.h"

namespace quarnel::text {

bool NextLine(std::string_view& rest, Line& line) {
  if (rest.empty()) return false;
  const std::size_t end = rest.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    line = {rest, {}};
    rest = {};
    return true;
  }
  // CR then LF is one end.
  const std::size_t endLength =
      (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
  line = {rest.substr(0, end), rest.substr(end, endLength)};
  rest.remove_prefix(end + endLength);
  return true;
}

}  // namespace quarnel::text
