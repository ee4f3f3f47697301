// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/os_release_reader.h"

#include <optional>
#include <string_view>

#include "hardware/text_file.h"
#include "text/bounded_file.h"
#include "text/key_value.h"
#include "text/lines.h"
#include "text/trim.h"
#include "text/utf8_text.h"

namespace quarnel {
namespace {

using text::Trim;

// os-release values follow shell quoting: double quotes allow \" \\ \$ \` escapes,
// single quotes take everything literally, unquoted text allows backslash escapes.
std::string Unquote(std::string_view value) {
  // `quote` holds the open quote character, or 0 outside quotes, and decides how each character is
  // taken.
  std::string result;
  char quote = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        result += c;
      }
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && i + 1 < value.size() &&
                 std::string_view("\"\\$`").find(value[i + 1]) != std::string_view::npos) {
        // Only these four escapes lose their backslash inside double quotes, so "a\nb" keeps both
        // the backslash and the n.
        result += value[++i];
      } else {
        result += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '\\' && i + 1 < value.size()) {
      // Outside quotes, a backslash takes the next character literally. A lone backslash at the
      // very end falls to the last branch and is kept.
      result += value[++i];
    } else if (c == '#' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t')) {
      break;
    } else {
      result += c;
    }
  }
  // The trim removes the spaces left before a cut comment.
  return std::string(Trim(result));
}

}  // namespace

std::string OsReleaseValue(const std::string& content, const std::string& key) {
  std::string_view rest = content;
  text::Line line;
  std::string value;
  while (text::NextLine(rest, line)) {
    const std::string_view trimmed = Trim(line.content);
    // Lines are trimmed first, so an indented comment or an indented assignment is handled like an
    // unindented one.
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const auto pair = text::SplitKeyValue(trimmed);
    if (!pair || pair->key != key) continue;
    // Like the shell sourcing the file, a later assignment wins.
    value = Unquote(pair->value);
  }
  // Invalid bytes from the file are made valid UTF-8 here, so every value returned is UTF-8.
  return text::ValidUtf8(value);
}

std::string ReadOsVersionText(const std::string& root) {
  text::FileText file =
      text::ReadBoundedFile(UnderRoot(root, "/etc/os-release"), kMaxSystemFileBytes);
  // Only a missing file falls back. An /etc/os-release that exists but cannot be read gives empty
  // values without trying the second file.
  if (file.failure == text::ReadFailure::kMissing) {
    file = text::ReadBoundedFile(UnderRoot(root, "/usr/lib/os-release"), kMaxSystemFileBytes);
  }
  const std::string content = file.ok() ? std::move(file.text) : std::string();
  // Each key is looked up separately, so either side of the tab may be empty on its own.
  return OsReleaseValue(content, "NAME") + '\t' + OsReleaseValue(content, "VERSION");
}

}  // namespace quarnel
