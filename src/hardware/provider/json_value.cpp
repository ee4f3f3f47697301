// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_value.h"

#include <charconv>
#include <cmath>

#include "text/utf8_text.h"

namespace quarnel::provider {

// A value of any other type gives nothing rather than 0.
std::optional<double> JsonValue::Number() const {
  if (type_ != Type::kNumber) return std::nullopt;
  return number_;
}

// Linear search over names_, whose indexes match elements_, so the first of duplicate names wins.
const JsonValue* JsonValue::Member(std::string_view name) const {
  if (type_ != Type::kObject) return nullptr;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return &elements_[i];
  }
  return nullptr;
}

// Recursive descent over a string view with at_ as the one cursor every method advances; a method
// returns false at the first error, leaving the value partly filled, and the whole document is
// then dropped.
class JsonParser {
 public:
  JsonParser(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

  std::optional<JsonValue> Document() {
    JsonValue value;
    if (!Value(value, 0)) return std::nullopt;
    SkipSpace();
    // Anything but whitespace after the value rejects the text.
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool Literal(std::string_view word) {
    // substr clamps at the end of the text, so a truncated literal such as "tru" fails the
    // comparison.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool Value(JsonValue& value, int depth) {
    // The top-level value has depth 0 and each array or object adds one, so with maxDepth 64 a
    // value nested 65 levels deep fails and recursion stays bounded.
    if (depth > maxDepth_) return false;
    SkipSpace();
    if (at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{': return Object(value, depth);
      case '[': return Array(value, depth);
      case '"': value.type_ = JsonValue::Type::kString; return String(value.text_);
      case 't':
        value.type_ = JsonValue::Type::kBool;
        value.flag_ = true;
        return Literal("true");
      // flag_ keeps its default false; for null the type keeps its default kNull.
      case 'f': value.type_ = JsonValue::Type::kBool; return Literal("false");
      case 'n': return Literal("null");
      // A character that cannot belong to a number leaves NumberValue an empty span, which it
      // rejects.
      default: return NumberValue(value);
    }
  }

  bool Object(JsonValue& value, int depth) {
    value.type_ = JsonValue::Type::kObject;
    // Skips the '{' that Value already looked at.
    ++at_;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    while (true) {
      SkipSpace();
      std::string name;
      if (at_ >= text_.size() || text_[at_] != '"' || !String(name)) return false;
      SkipSpace();
      // at_++ consumes the character whether or not it is the colon, which does not matter since
      // failure drops the document.
      if (at_ >= text_.size() || text_[at_++] != ':') return false;
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      value.names_.push_back(std::move(name));
      value.elements_.push_back(std::move(member));
      SkipSpace();
      if (at_ >= text_.size()) return false;
      const char next = text_[at_++];
      if (next == '}') return true;
      // After a comma the loop needs another quoted name, so a trailing comma as in {"a":1,} fails
      // at the quote check.
      if (next != ',') return false;
    }
  }

  bool Array(JsonValue& value, int depth) {
    value.type_ = JsonValue::Type::kArray;
    ++at_;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    while (true) {
      JsonValue element;
      if (!Value(element, depth + 1)) return false;
      value.elements_.push_back(std::move(element));
      SkipSpace();
      if (at_ >= text_.size()) return false;
      const char next = text_[at_++];
      if (next == ']') return true;
      // A trailing comma fails here too: Value sees ']' and NumberValue gets an empty span.
      if (next != ',') return false;
    }
  }

  bool NumberValue(JsonValue& value) {
    const std::size_t start = at_;
    // Takes the longest run of number characters, then validates it; "-01" leaves digits "01" and
    // is rejected for its leading zero, while "0.5" passes because its second character is '.'.
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') {
        ++at_;
      } else {
        break;
      }
    }
    const std::string_view number = text_.substr(start, at_ - start);
    // from_chars takes no leading '+' and no leading zeros rule; both are JSON's own.
    if (number.empty() || number.front() == '+') return false;
    const std::string_view digits = number.front() == '-' ? number.substr(1) : number;
    if (digits.empty() ||
        (digits.size() > 1 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9')) {
      return false;
    }
    const auto result =
        std::from_chars(number.data(), number.data() + number.size(), value.number_);
    // from_chars must consume the whole run, so "1-2" fails; a value out of double's range or not
    // finite is rejected.
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() ||
        !std::isfinite(value.number_)) {
      return false;
    }
    value.type_ = JsonValue::Type::kNumber;
    return true;
  }

  std::optional<unsigned> Hex4() {
    // Needs four characters left; at_ advances past each digit read, including a bad one.
    if (text_.size() - at_ < 4) return std::nullopt;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return code;
  }

  bool String(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Raw control characters must be escaped; other bytes, including those of 0x80 and above,
      // are copied unchecked.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      switch (text_[at_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto code = Hex4();
          if (!code) return false;
          if (*code >= 0xD800 && *code < 0xDC00) {
            if (!Literal("\\u")) return false;
            const auto low = Hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return false;
            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*code >= 0xDC00 && *code < 0xE000) {
            return false;
          }
          text::AppendUtf8(out, static_cast<char32_t>(*code));
          break;
        }
        default: return false;
      }
    }
    // Reached when the text ends before the closing quote.
    return false;
  }

  std::string_view text_;
  int maxDepth_;
  std::size_t at_ = 0;
};

std::optional<JsonValue> ParseJson(std::string_view text, int maxDepth) {
  // A fresh parser per call, so the cursor always starts at 0.
  return JsonParser(text, maxDepth).Document();
}

}  // namespace quarnel::provider
