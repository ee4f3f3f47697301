// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/key_value.h"

#include "text/lines.h"
#include "text/trim.h"

namespace quarnel::text {

std::optional<KeyValue> SplitKeyValue(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyValue{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

std::optional<std::string> UdevProperty(std::string_view record, std::string_view key) {
  Line line;
  while (NextLine(record, line)) {
    std::string_view content = line.content;
    if (!content.starts_with("E:")) continue;
    content.remove_prefix(2);
    // udev writes the key verbatim, so it is compared as it stands, blanks and all.
    if (content.size() > key.size() && content[key.size()] == '=' && content.starts_with(key)) {
      return std::string(Trim(content.substr(key.size() + 1)));
    }
  }
  return std::nullopt;
}

}  // namespace quarnel::text
