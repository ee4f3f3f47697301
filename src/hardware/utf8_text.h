// Texts from the provider and from system files may hold any bytes; everything Quarnel
// keeps and prints is valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// The text with every byte that does not start a well-formed UTF-8 sequence (overlong
// forms, surrogates and code points above U+10FFFF included) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace quarnel
