#include "settings/ini_text.h"

#include <cstddef>
#include <vector>

namespace quarnel {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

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

// Lines split on '\n' only, so a '\r' stays part of its line and is written back as it was.
struct Lines {
  std::vector<std::string> text;
  bool endsWithNewline = false;
  bool crlf = false;
};

Lines SplitLines(std::string_view text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.text.emplace_back(text.substr(start));
      break;
    }
    lines.text.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.endsWithNewline = !text.empty() && text.back() == '\n';
  lines.crlf = !lines.text.empty() && !lines.text.front().empty() &&
               lines.text.front().back() == '\r' && text.find('\n') != std::string_view::npos;
  return lines;
}

std::string_view ContentOf(const Lines& lines, std::size_t index) {
  std::string_view line = lines.text[index];
  if (index == 0 && line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
  return line;
}

// Index of the first header naming `section`, or npos.
std::size_t FindSection(const Lines& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.text.size(); ++i) {
    const ParsedLine parsed = ParseLine(ContentOf(lines, i));
    if (parsed.kind == LineKind::kHeader && SameName(parsed.name, section)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
  const Lines lines = SplitLines(text);
  const std::size_t header = FindSection(lines, section);
  if (header == std::string_view::npos) return std::nullopt;
  for (std::size_t i = header + 1; i < lines.text.size(); ++i) {
    const ParsedLine parsed = ParseLine(ContentOf(lines, i));
    if (parsed.kind == LineKind::kHeader) break;
    if (parsed.kind == LineKind::kKey && SameName(parsed.name, key)) {
      return std::string(Unquote(parsed.value));
    }
  }
  return std::nullopt;
}

std::string SetIniValues(std::string_view text, std::string_view section,
                         std::span<const IniEntry> entries) {
  Lines lines = SplitLines(text);
  const std::string eol = lines.crlf ? "\r" : "";
  auto keyLine = [&](std::string_view key, std::string_view value) {
    std::string line(key);
    line += '=';
    line += value;
    line += eol;
    return line;
  };

  std::size_t header = FindSection(lines, section);
  if (header == std::string_view::npos) {
    if (!lines.text.empty() && !lines.endsWithNewline) lines.text.back() += eol;
    std::string headerLine = "[";
    headerLine += section;
    headerLine += ']';
    headerLine += eol;
    lines.text.push_back(std::move(headerLine));
    header = lines.text.size() - 1;
    lines.endsWithNewline = true;
  }

  for (const IniEntry& entry : entries) {
    std::size_t lastContent = header;
    std::size_t found = std::string_view::npos;
    for (std::size_t i = header + 1; i < lines.text.size(); ++i) {
      const ParsedLine parsed = ParseLine(ContentOf(lines, i));
      if (parsed.kind == LineKind::kHeader) break;
      if (parsed.kind != LineKind::kBlank) lastContent = i;
      if (parsed.kind == LineKind::kKey && SameName(parsed.name, entry.key)) {
        found = i;
        break;
      }
    }
    if (found != std::string_view::npos) {
      const bool hadCr = !lines.text[found].empty() && lines.text[found].back() == '\r';
      const std::string spelling(ParseLine(ContentOf(lines, found)).name);
      lines.text[found] = spelling + "=" + std::string(entry.value) + (hadCr ? "\r" : "");
      continue;
    }
    if (lastContent == lines.text.size() - 1 && !lines.endsWithNewline) {
      lines.text.back() += eol;
      lines.endsWithNewline = true;
    }
    lines.text.insert(lines.text.begin() + static_cast<std::ptrdiff_t>(lastContent + 1),
                      keyLine(entry.key, entry.value));
  }

  std::string out;
  for (std::size_t i = 0; i < lines.text.size(); ++i) {
    out += lines.text[i];
    if (i + 1 < lines.text.size() || lines.endsWithNewline) out += '\n';
  }
  return out;
}

}  // namespace quarnel
