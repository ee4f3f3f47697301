#include "hardware/sound_device_reader.h"

#include <cctype>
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

// A card line is " N [id             ]: driver - short name"; the short name, or nothing
// when the line is not a card line.
bool IsCardLine(std::string_view line, std::string& shortName) {
  std::string_view text = Trim(line);
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
    ++digits;
  }
  if (digits == 0 || text.substr(digits).find(" [") != 0) return false;
  const auto colon = text.find("]: ");
  if (colon == std::string_view::npos) return false;
  const std::string_view rest = text.substr(colon + 3);
  const auto dash = rest.find(" - ");
  shortName = std::string(Trim(dash == std::string_view::npos ? rest : rest.substr(dash + 3)));
  return true;
}

}  // namespace

std::vector<std::string> ParseAsoundCards(const std::string& content) {
  std::vector<std::string> names;
  std::istringstream lines(content);
  std::string line;
  bool expectLongName = false;
  while (std::getline(lines, line)) {
    std::string shortName;
    if (IsCardLine(line, shortName)) {
      // The short name stands in until the indented long-name line that follows it.
      names.push_back(ValidUtf8(shortName));
      expectLongName = true;
      continue;
    }
    const std::string_view longName = Trim(line);
    if (expectLongName && !line.empty() && (line[0] == ' ' || line[0] == '\t') &&
        !longName.empty()) {
      names.back() = ValidUtf8(longName);
    }
    expectLongName = false;
  }
  return names;
}

std::vector<std::string> ReadSoundDeviceNames(const std::string& root) {
  const std::optional<std::string> content = ReadTextFile(UnderRoot(root, "/proc/asound/cards"));
  if (!content) return {};
  return ParseAsoundCards(*content);
}

}  // namespace quarnel
