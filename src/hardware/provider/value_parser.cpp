// SPDX-License-Identifier: GPL-3.0-or-later
#include "value_parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "text/lines.h"

namespace quarnel::provider {
namespace {

// The lengths are compared first so std::equal never walks past the end of b. Each byte goes
// through unsigned char before tolower, because a negative char passed to tolower is undefined.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Calls visit(line) for each line; stops when visit returns true.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  text::Line line;
  // NextLine moves through text and fills line; a visit that returns true ends the walk early.
  while (text::NextLine(text, line)) {
    if (visit(line.content)) return;
  }
}

}  // namespace

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  text = Trim(text);
  // Integer from_chars does not accept a leading '+', so one is stripped: "+42" gives 42, while
  // "++42" still fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing text, so "42abc" gives nothing rather than 42; an overflowing
  // value sets result_out_of_range and also gives nothing.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseDecimal(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  // With chars_format::fixed an exponent is not read, so "1e3" stops at 'e' and the end check
  // rejects it.
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // from_chars takes "nan" and "inf" in any format; no clock or reading is either.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> ColonField(std::string_view text, std::string_view key) {
  std::optional<std::string> result;
  ForEachLine(text, [&](std::string_view line) {
    const std::size_t colon = line.find(':');
    // The key is matched exactly and case-sensitively after trimming; a line without a colon is
    // passed over.
    if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != key) return false;
    // Returning true stops at the first match, so a repeated key keeps its first value; "flags:"
    // with nothing after it gives an empty string, not nothing.
    result = std::string(Trim(line.substr(colon + 1)));
    return true;
  });
  return result;
}

bool IsPlaceholder(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kPlaceholders = {"To be filled by O.E.M.",
                                                                     "To Be Filled By O.E.M.",
                                                                     "Default string",
                                                                     "Not Applicable",
                                                                     "Not Specified",
                                                                     "System Product Name",
                                                                     "System manufacturer",
                                                                     "O.E.M.",
                                                                     "OEM",
                                                                     "Unknown",
                                                                     "None",
                                                                     "N/A"};
  text = Trim(text);
  // A blank or empty text counts as a placeholder. Otherwise the whole trimmed text must equal a
  // list entry ignoring case, so "unknown" matches but "Unknown Board" does not.
  if (text.empty()) return true;
  return std::any_of(kPlaceholders.begin(), kPlaceholders.end(),
                     [text](std::string_view p) { return EqualsIgnoringCase(p, text); });
}

}  // namespace quarnel::provider
