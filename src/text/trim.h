// SPDX-License-Identifier: GPL-3.0-or-later
// Blanks around a piece of text.
#pragma once

#include <string_view>

namespace quarnel::text {

// Space, tab, the line ends, vertical tab, form feed and NUL: what system files pad with.
bool IsBlank(char c);

// `text` without leading and trailing blanks.
std::string_view Trim(std::string_view text);

}  // namespace quarnel::text
