#include "hardware/os_release_reader.h"

#include <optional>
#include <sstream>
#include <string_view>

#include "hardware/text_file.h"
#include "hardware/utf8_text.h"

namespace quarnel {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// os-release values follow shell quoting: double quotes allow \" \\ \$ \` escapes,
// single quotes take everything literally, unquoted text allows backslash escapes.
std::string Unquote(std::string_view value) {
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
        result += value[++i];
      } else {
        result += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '\\' && i + 1 < value.size()) {
      result += value[++i];
    } else if (c == '#' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t')) {
      break;
    } else {
      result += c;
    }
  }
  return std::string(Trim(result));
}

}  // namespace

std::string OsReleaseValue(const std::string& content, const std::string& key) {
  std::istringstream lines(content);
  std::string line;
  std::string value;
  while (std::getline(lines, line)) {
    std::string_view text = Trim(line);
    if (text.empty() || text.front() == '#') continue;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || Trim(text.substr(0, equals)) != key) continue;
    // Like the shell sourcing the file, a later assignment wins.
    value = Unquote(Trim(text.substr(equals + 1)));
  }
  return ValidUtf8(value);
}

std::string ReadOsVersionText(const std::string& root) {
  std::optional<std::string> content = ReadTextFile(UnderRoot(root, "/etc/os-release"));
  if (!content) content = ReadTextFile(UnderRoot(root, "/usr/lib/os-release"));
  const std::string text = content.value_or("");
  return OsReleaseValue(text, "NAME") + '\t' + OsReleaseValue(text, "VERSION");
}

}  // namespace quarnel
