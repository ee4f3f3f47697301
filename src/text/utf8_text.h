// SPDX-License-Identifier: GPL-3.0-or-later
// Texts from the provider and from system files may hold any bytes; everything Quarnel
// keeps and prints is valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quarnel::text {

// The text with every byte that does not start a well-formed UTF-8 sequence (overlong
// forms, surrogates and code points above U+10FFFF included) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// True when the whole text is well-formed UTF-8 by the same rule.
bool IsValidUtf8(std::string_view text);

// Appends one code point (at most U+10FFFF; surrogates are the caller's to pair first) in
// UTF-8, for readers of texts stored as UTF-16 or as JSON escapes.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace quarnel::text
