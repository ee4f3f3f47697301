// SPDX-License-Identifier: GPL-3.0-or-later
// "key=value" lines, as in INI files, os-release and udev's database.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarnel::text {

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

// The line split at its first '=', with blanks around the key and the value taken off;
// nothing when the line has no '='.
std::optional<KeyValue> SplitKeyValue(std::string_view line);

// The value of the first line "E:KEY=value" of a udev database record, blanks around it
// taken off. Nothing when no line names `key`; an empty text when the line has no value,
// so "absent" and "set to nothing" stay apart.
std::optional<std::string> UdevProperty(std::string_view record, std::string_view key);

}  // namespace quarnel::text
