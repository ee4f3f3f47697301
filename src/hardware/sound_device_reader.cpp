// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/sound_device_reader.h"

#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "hardware/device_database.h"
#include "hardware/text_file.h"
#include "text/bounded_file.h"
#include "text/lines.h"
#include "text/trim.h"
#include "text/utf8_text.h"

namespace quarnel {
namespace {

using text::Trim;

struct Card {
  std::string number;
  std::string name;
};

// A card line is " N [id             ]: driver - short name"; the short name, or nothing
// when the line is not a card line.
bool IsCardLine(std::string_view line, std::string& number, std::string& shortName) {
  std::string_view text = Trim(line);
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
    ++digits;
  }
  if (digits == 0 || text.substr(digits).find(" [") != 0) return false;
  number = std::string(text.substr(0, digits));
  const auto colon = text.find("]: ");
  if (colon == std::string_view::npos) return false;
  const std::string_view rest = text.substr(colon + 3);
  const auto dash = rest.find(" - ");
  shortName = std::string(Trim(dash == std::string_view::npos ? rest : rest.substr(dash + 3)));
  return true;
}

std::vector<Card> ParseCards(const std::string& content) {
  std::vector<Card> cards;
  std::string_view rest = content;
  text::Line each;
  bool expectLongName = false;
  while (text::NextLine(rest, each)) {
    const std::string_view line = each.content;
    std::string number;
    std::string shortName;
    if (IsCardLine(line, number, shortName)) {
      // The short name stands in until the indented long-name line that follows it.
      cards.push_back({std::move(number), text::ValidUtf8(shortName)});
      expectLongName = true;
      continue;
    }
    const std::string_view longName = Trim(line);
    if (expectLongName && !line.empty() && (line[0] == ' ' || line[0] == '\t') &&
        !longName.empty()) {
      cards.back().name = text::ValidUtf8(longName);
    }
    expectLongName = false;
  }
  return cards;
}

}  // namespace

std::vector<std::string> ParseAsoundCards(const std::string& content) {
  std::vector<std::string> names;
  for (Card& card : ParseCards(content)) names.push_back(std::move(card.name));
  return names;
}

std::vector<std::string> ReadSoundDeviceNames(const std::string& root) {
  DeviceDatabase database(root);
  return ReadSoundDeviceNames(root, database);
}

std::vector<std::string> ReadSoundDeviceNames(const std::string& root, DeviceDatabase& database) {
  const text::FileText file =
      text::ReadBoundedFile(UnderRoot(root, "/proc/asound/cards"), kMaxSystemFileBytes);
  if (!file.ok()) return {};
  std::vector<std::string> names;
  for (Card& card : ParseCards(file.text)) {
    // The card's PCI or USB device as the hardware database names it; ALSA's long name
    // ("HDA Intel PCH at 0xf7f10000 irq 33") where the database does not know it.
    const std::filesystem::path device =
        UnderRoot(root, "/sys/class/sound/card" + card.number + "/device");
    std::error_code error;
    std::string name;
    if (std::filesystem::exists(std::filesystem::symlink_status(device, error))) {
      name = database.NameOf(device);
    }
    names.push_back(name.empty() ? std::move(card.name) : std::move(name));
  }
  return names;
}

}  // namespace quarnel
