// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_text.h"

#include <algorithm>
#include <cstddef>

#include "text/lines.h"
#include "text/trim.h"

namespace quarnel {
namespace {

using text::Line;
using text::Trim;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

enum class LineKind { kBlank, kHeader, kKey, kOther };

struct ParsedLine {
  LineKind kind = LineKind::kBlank;
  std::string_view name;   // section name or key
  std::string_view value;  // key lines only, trimmed, quotes still on
};

ParsedLine ParseLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty()) return {};
  if (trimmed.front() == '[') {
    const auto close = trimmed.find(']');
    if (close != std::string_view::npos) {
      return {LineKind::kHeader, Trim(trimmed.substr(1, close - 1)), {}};
    }
    return {LineKind::kOther, {}, {}};
  }
  const auto equals = trimmed.find('=');
  if (equals == std::string_view::npos) return {LineKind::kKey, trimmed, {}};
  const std::string_view key = Trim(trimmed.substr(0, equals));
  if (key.empty()) return {LineKind::kOther, {}, {}};
  return {LineKind::kKey, key, Trim(trimmed.substr(equals + 1))};
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Calls visit(offset of the line, its parsed content, the line) for each line until visit
// returns false. Nothing is copied: a file of millions of lines costs one pass and no memory.
template <typename Visit>
void ForEachParsedLine(std::string_view text, Visit&& visit) {
  std::string_view rest = text;
  Line line;
  bool first = true;
  while (text::NextLine(rest, line)) {
    std::string_view content = line.content;
    if (first && content.starts_with(kUtf8Bom)) content.remove_prefix(kUtf8Bom.size());
    first = false;
    const auto offset = static_cast<std::size_t>(line.content.data() - text.data());
    // Blank lines are most of any file that is big, so they skip the parser.
    if (!visit(offset, content.empty() ? ParsedLine{} : ParseLine(content), line)) return;
  }
}

}  // namespace

std::vector<std::optional<std::string>> FindIniValues(std::string_view text,
                                                      std::string_view section,
                                                      std::span<const std::string_view> keys) {
  std::vector<std::optional<std::string>> values(keys.size());
  std::size_t missing = keys.size();
  bool inside = false;
  ForEachParsedLine(text, [&](std::size_t, const ParsedLine& parsed, const Line&) {
    if (!inside) {
      inside = parsed.kind == LineKind::kHeader && SameName(parsed.name, section);
      return true;
    }
    if (parsed.kind == LineKind::kHeader) return false;
    if (parsed.kind != LineKind::kKey) return true;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!values[i] && SameName(parsed.name, keys[i])) {
        values[i] = std::string(Unquote(parsed.value));
        --missing;
      }
    }
    return missing > 0;
  });
  return values;
}

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
  return std::move(FindIniValues(text, section, std::span(&key, 1)).front());
}

std::string SetIniValues(std::string_view text, std::string_view section,
                         std::span<const IniEntry> entries) {
  // One slot per distinct key; a key named twice takes the later value.
  struct Slot {
    IniEntry entry;
    std::size_t begin = std::string_view::npos;  // the existing line, when there is one
    std::size_t contentEnd = 0;
    std::string_view spelling;
  };
  std::vector<Slot> slots;
  for (const IniEntry& entry : entries) {
    const auto same = std::find_if(slots.begin(), slots.end(), [&](const Slot& slot) {
      return SameName(slot.entry.key, entry.key);
    });
    if (same != slots.end()) {
      same->entry.value = entry.value;
    } else {
      Slot slot;
      slot.entry = entry;
      slots.push_back(slot);
    }
  }

  // New lines end as the file's first line does, so a Windows or old Mac file stays one.
  std::string_view eol = "\n";
  bool first = true;
  bool sectionFound = false;
  bool inside = false;
  std::size_t insertAt = 0;     // just past the section's last line with content
  bool insertNeedsEnd = false;  // that line is the text's last and has no line end
  ForEachParsedLine(text, [&](std::size_t offset, const ParsedLine& parsed, const Line& line) {
    if (first && !line.end.empty()) eol = line.end;
    first = false;
    const std::size_t end = offset + line.content.size() + line.end.size();
    if (!inside) {
      if (parsed.kind == LineKind::kHeader && SameName(parsed.name, section)) {
        sectionFound = inside = true;
        insertAt = end;
        insertNeedsEnd = line.end.empty();
      }
      return true;
    }
    if (parsed.kind == LineKind::kHeader) return false;
    if (parsed.kind == LineKind::kBlank) return true;
    insertAt = end;
    insertNeedsEnd = line.end.empty();
    if (parsed.kind != LineKind::kKey) return true;
    for (Slot& slot : slots) {
      if (slot.begin == std::string_view::npos && SameName(parsed.name, slot.entry.key)) {
        slot.begin = offset;
        slot.contentEnd = offset + line.content.size();
        slot.spelling = parsed.name;
      }
    }
    return true;
  });

  std::size_t added = 0;
  for (const Slot& slot : slots) added += slot.entry.key.size() + slot.entry.value.size() + 3;
  std::string out;
  out.reserve(text.size() + section.size() + added + 8);
  auto appendNewLine = [&](const Slot& slot) {
    out += slot.entry.key;
    out += '=';
    out += slot.entry.value;
    out += eol;
  };

  if (!sectionFound) {
    out += text;
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') out += eol;
    out += '[';
    out += section;
    out += ']';
    out += eol;
    for (const Slot& slot : slots) appendNewLine(slot);
    return out;
  }

  // Existing keys keep their line, their spelling and their line end; the line's leading
  // blanks and the old value go.
  std::vector<const Slot*> replaced;
  for (const Slot& slot : slots) {
    if (slot.begin != std::string_view::npos) replaced.push_back(&slot);
  }
  std::sort(replaced.begin(), replaced.end(),
            [](const Slot* a, const Slot* b) { return a->begin < b->begin; });
  std::size_t copied = 0;
  for (const Slot* slot : replaced) {
    out += text.substr(copied, slot->begin - copied);
    out += slot->spelling;
    out += '=';
    out += slot->entry.value;
    copied = slot->contentEnd;
  }
  out += text.substr(copied, insertAt - copied);
  if (replaced.size() < slots.size() && insertNeedsEnd) out += eol;
  for (const Slot& slot : slots) {
    if (slot.begin == std::string_view::npos) appendNewLine(slot);
  }
  out += text.substr(insertAt);
  return out;
}

}  // namespace quarnel
