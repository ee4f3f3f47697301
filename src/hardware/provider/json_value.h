// SPDX-License-Identifier: GPL-3.0-or-later
// A small JSON reader for the documents other programs serve the provider (a few hundred
// kilobytes at most). The provider links no library beyond the system's, so it carries its
// own; it reads RFC 8259 JSON whole or not at all.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarnel::provider {

class JsonValue {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  Type type() const { return type_; }
  // The text of a string, empty for any other type.
  const std::string& Text() const { return text_; }
  std::optional<double> Number() const;
  // The elements of an array, empty for any other type.
  const std::vector<JsonValue>& Elements() const { return elements_; }
  // The member's value in an object (the first of that name), null when absent.
  const JsonValue* Member(std::string_view name) const;

 private:
  friend class JsonParser;
  Type type_ = Type::kNull;
  bool flag_ = false;
  double number_ = 0.0;
  std::string text_;
  std::vector<JsonValue> elements_;
  std::vector<std::string> names_;  // of an object's members, parallel to elements_
};

// The document's value; nothing for text that is not one JSON value (trailing garbage, bad
// escapes, invalid UTF-8 in escapes) or nests deeper than maxDepth.
std::optional<JsonValue> ParseJson(std::string_view text, int maxDepth = 64);

}  // namespace quarnel::provider
