// SPDX-License-Identifier: GPL-3.0-or-later
// The byte encodings of Setting.ini. Windows editors save "Unicode" text as UTF-16 LE with a
// byte-order mark (Notepad, PowerShell 5.1's Out-File), and the Windows profile functions
// keep such a file in UTF-16 when they write to it; the same file must read and stay the same
// here.
#pragma once

#include <string>
#include <string_view>

namespace quarnel {

enum class IniEncoding { kUtf8, kUtf16Le };

struct IniText {
  std::string text;  // UTF-8 (bytes as they were for a file that is not UTF-16)
  IniEncoding encoding = IniEncoding::kUtf8;
  std::string trailingByte;  // an odd last byte of a UTF-16 file, kept to be written back
};

// A file's bytes as text. UTF-16 LE is recognised by its byte-order mark alone, and decoded;
// an unpaired surrogate is carried in the generalised UTF-8 form, so it is written back as
// it was. Anything else is taken as it is (a UTF-8 byte-order mark stays in the text).
IniText DecodeIniBytes(std::string bytes);

// The bytes to write for `text` in `encoding`, the byte-order mark included for UTF-16.
// Bytes that do not decode as UTF-8 become U+FFFD in a UTF-16 file.
std::string EncodeIniText(const IniText& text);

}  // namespace quarnel
