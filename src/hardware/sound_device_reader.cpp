#include "hardware/sound_device_reader.h"

#include <cctype>
#include <string_view>

#include "hardware/text_file.h"
#include "text/bounded_file.h"
#include "text/lines.h"
#include "text/trim.h"
#include "text/utf8_text.h"

namespace quarnel {
namespace {

using text::Trim;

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
  std::string_view rest = content;
  text::Line each;
  bool expectLongName = false;
  while (text::NextLine(rest, each)) {
    const std::string_view line = each.content;
    std::string shortName;
    if (IsCardLine(line, shortName)) {
      // The short name stands in until the indented long-name line that follows it.
      names.push_back(text::ValidUtf8(shortName));
      expectLongName = true;
      continue;
    }
    const std::string_view longName = Trim(line);
    if (expectLongName && !line.empty() && (line[0] == ' ' || line[0] == '\t') &&
        !longName.empty()) {
      names.back() = text::ValidUtf8(longName);
    }
    expectLongName = false;
  }
  return names;
}

std::vector<std::string> ReadSoundDeviceNames(const std::string& root) {
  const text::FileText file =
      text::ReadBoundedFile(UnderRoot(root, "/proc/asound/cards"), kMaxSystemFileBytes);
  if (!file.ok()) return {};
  return ParseAsoundCards(file.text);
}

}  // namespace quarnel
