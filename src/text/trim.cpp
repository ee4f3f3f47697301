// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/trim.h"

namespace quarnel::text {

// NUL counts as blank so fixed-size fields padded with zero bytes trim to their text.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // The result views the caller's text, which must outlive it.
  return text;
}

}  // namespace quarnel::text
