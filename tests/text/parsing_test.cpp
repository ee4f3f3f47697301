// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/key_value.h"
#include "text/lines.h"
#include "text/trim.h"

namespace quarnel::text {
namespace {

TEST(Trim, TakesOffTheBlanksSystemFilesPadWith) {
  EXPECT_EQ(Trim(" \t value \r\n"), "value");
  // The string_view keeps all four bytes, so the trailing NUL is part of the input and is trimmed
  // like the newline.
  EXPECT_EQ(Trim(std::string_view("42\n\0", 4)), "42");
  EXPECT_EQ(Trim("in side"), "in side");
  // Vertical tab and form feed count as blanks, so this input trims to empty.
  EXPECT_EQ(Trim(" \v\f "), "");
}

TEST(NextLine, EveryLineEndIsALineEnd) {
  struct Case {
    std::string_view text;
    std::vector<std::pair<std::string, std::string>> lines;
  };
  // \r\n is one line end and a lone \r is another; a last line without an end reports an empty
  // end, and text that ends with a line end yields no extra empty line.
  const Case cases[] = {
      {"a\nb\r\nc\rd", {{"a", "\n"}, {"b", "\r\n"}, {"c", "\r"}, {"d", ""}}},
      {"\r\r\n\n", {{"", "\r"}, {"", "\r\n"}, {"", "\n"}}},
      {"", {}},
      {"last\r", {{"last", "\r"}}},
  };
  for (const Case& row : cases) {
    std::string_view rest = row.text;
    Line line;
    std::vector<std::pair<std::string, std::string>> got;
    while (NextLine(rest, line)) got.emplace_back(line.content, line.end);
    EXPECT_EQ(got, row.lines) << row.text;
  }
}

TEST(SplitKeyValue, SplitsAtTheFirstEquals) {
  // Key and value are trimmed, quotes stay, and the second equals stays in the value.
  const auto pair = SplitKeyValue("  NAME = \"a=b\" ");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->key, "NAME");
  EXPECT_EQ(pair->value, "\"a=b\"");
  EXPECT_FALSE(SplitKeyValue("no equals here"));
  const auto empty = SplitKeyValue("=");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->key, "");
  EXPECT_EQ(empty->value, "");
}

TEST(UdevProperty, AbsentAndEmptyStayApart) {
  // Only lines that start with E: hold properties, so S:E:ID_FAKE does not count; the trailing
  // space and \r after the model are trimmed.
  const std::string_view record =
      "I:1234\n"
      "E:ID_MODEL_FROM_DATABASE=Ethernet Controller I225-V \r\n"
      "E:ID_EMPTY=\n"
      "E:ID_MODEL_FROM_DATABASE_X=other\n"
      "S:E:ID_FAKE=1\n";
  EXPECT_EQ(UdevProperty(record, "ID_MODEL_FROM_DATABASE"), "Ethernet Controller I225-V");
  EXPECT_EQ(UdevProperty(record, "ID_EMPTY"), "");
  EXPECT_EQ(UdevProperty(record, "ID_MISSING"), std::nullopt);
  // Keys match whole: ID_MODEL is a prefix of two keys but equals neither.
  EXPECT_EQ(UdevProperty(record, "ID_MODEL"), std::nullopt);
  EXPECT_EQ(UdevProperty(record, "ID_FAKE"), std::nullopt);
  // With a repeated key, the first line wins.
  EXPECT_EQ(UdevProperty("E:K=first\nE:K=second\n", "K"), "first");
}

}  // namespace
}  // namespace quarnel::text
