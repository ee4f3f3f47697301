// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and editing the text of an initialisation file, without touching the disk.
//
// Format: "[section]" header lines, then "key=value" lines. Section and key names match
// ASCII case-insensitively, the first matching section and the first matching key in it
// win, blanks around names and values are ignored, and a value wrapped in a matching pair
// of single or double quotes loses them. A line ends at "\n", "\r\n" or a lone "\r". Lines
// that are not understood are kept as they are when the text is edited. Each call reads the
// text once, without copying it line by line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

struct IniEntry {
  std::string_view key;
  std::string_view value;
};

// The values of `keys` in `section`, in the order of `keys`; nothing for each missing one.
std::vector<std::optional<std::string>> FindIniValues(std::string_view text,
                                                      std::string_view section,
                                                      std::span<const std::string_view> keys);

// The value of `key` in `section`, or nothing when the section or the key is missing.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// `text` with each entry set in `section`: an existing key keeps its line position, its
// spelling and its line end, a missing key is added after the section's last line with
// content, a missing section is added at the end; added lines end as the text's first line
// does. Every other line is kept byte for byte.
std::string SetIniValues(std::string_view text, std::string_view section,
                         std::span<const IniEntry> entries);

}  // namespace quarnel
