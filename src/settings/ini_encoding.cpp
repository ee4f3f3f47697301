// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_encoding.h"

#include <cstddef>
#include <cstdint>

#include "text/utf8_text.h"

namespace quarnel {
namespace {

// Converts Setting.ini bytes to UTF-8 text and back. DecodeIniBytes turns a file that starts with
// the UTF-16 LE byte-order mark into UTF-8, joining surrogate pairs and keeping a lone surrogate
// as its three-byte form, and passes any other file through unchanged. EncodeIniText reverses this
// with NextCodePoint and AppendUnit, putting back the mark and any odd last byte, so a UTF-16 file
// read and written back keeps its bytes.
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// One UTF-16 unit, low byte first; callers pass only values below 0x10000.
void AppendUnit(std::string& out, std::uint32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>((unit >> 8) & 0xFF);
}

// The next code point of (generalised) UTF-8 at `at`, or U+FFFD for one malformed byte.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07u;
  } else {
    ++at;
    return 0xFFFD;
  }
  // A sequence cut off by the end consumes only its lead byte; each byte after it is then decoded
  // on its own.
  if (at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    code = (code << 6) | (next & 0x3Fu);
  }
  // Overlong forms are refused: C0 80 gives code 0, below the minimum 0x80, so it becomes U+FFFD
  // and then 80 a second one. Surrogate values are not refused, which lets a lone surrogate return
  // to UTF-16 unchanged.
  const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code < minimum || code > 0x10FFFF) {
    ++at;
    return 0xFFFD;
  }
  at += length;
  return code;
}

}  // namespace

IniText DecodeIniBytes(std::string bytes) {
  IniText result;
  if (!std::string_view(bytes).starts_with(kUtf16LeBom)) {
    result.text = std::move(bytes);
    return result;
  }
  result.encoding = IniEncoding::kUtf16Le;
  const std::size_t units = (bytes.size() - kUtf16LeBom.size()) / 2;
  // With an odd byte count the last byte is no whole unit; it is kept in trailingByte and not
  // decoded.
  if ((bytes.size() - kUtf16LeBom.size()) % 2 != 0)
    result.trailingByte = bytes.substr(bytes.size() - 1);
  result.text.reserve(units + units / 2);
  auto unitAt = [&](std::size_t i) -> std::uint32_t {
    const std::size_t at = kUtf16LeBom.size() + 2 * i;
    return static_cast<unsigned char>(bytes[at]) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = unitAt(i);
    // A high surrogate joins only a low one right after it: D83D DE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600. A lone surrogate falls through and is appended as it is.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
      const std::uint32_t low = unitAt(i + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        text::AppendUtf8(result.text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    text::AppendUtf8(result.text, unit);
  }
  return result;
}

std::string EncodeIniText(const IniText& text) {
  // UTF-8 text goes out exactly as held, invalid bytes included; only UTF-16 output replaces them.
  if (text.encoding == IniEncoding::kUtf8) return text.text;
  std::string out(kUtf16LeBom);
  out.reserve(kUtf16LeBom.size() + 2 * text.text.size() + text.trailingByte.size());
  for (std::size_t at = 0; at < text.text.size();) {
    const char32_t code = NextCodePoint(text.text, at);
    // For 0x1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
    if (code >= 0x10000) {
      AppendUnit(out, 0xD800 + ((code - 0x10000) >> 10));
      AppendUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      AppendUnit(out, code);
    }
  }
  out += text.trailingByte;
  return out;
}

}  // namespace quarnel
