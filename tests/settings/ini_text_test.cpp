// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using namespace std::string_literals;

// One table row: the file text handed to FindIniValue and what it must return. An absent key gives
// std::nullopt, which differs from an empty value: the EmptyValue row expects "" for
// "TEMPERATURE=".
struct FindCase {
  const char* name;
  std::string text;
  std::optional<std::string> expected;  // value of TEMPERATURE in QUARNEL SETTINGS
};

// Test names carry the row name; the row itself is not worth printing.
inline void PrintTo(const FindCase& row, std::ostream* out) { *out << row.name; }

// The fixture adds nothing; each FindCase row becomes one instance of the test below.
class FindIniValueTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindIniValueTest, FindsTheValueAsTheProfileFunctionsDo) {
  // Comparing the whole optional checks both whether the key was found and its value, so a lookup
  // that returns "" for an absent key fails the nullopt rows.
  EXPECT_EQ(FindIniValue(GetParam().text, "QUARNEL SETTINGS", "TEMPERATURE"), GetParam().expected);
}

// The last argument names each instance after its row, so row names must be unique and made only
// of letters, digits and underscores. In FirstSectionWins the second header has the same name and
// holds TEMPERATURE, yet the result is nullopt: only the first section of that name is searched.
// BinaryGarbageAround uses the s suffix so its embedded NUL bytes stay in the std::string rather
// than cutting the text short.
INSTANTIATE_TEST_SUITE_P(
    Table, FindIniValueTest,
    ::testing::Values(
        FindCase{"Plain", "[QUARNEL SETTINGS]\nTEMPERATURE=0\n", "0"},
        FindCase{"NamesIgnoreCase", "[quarnel settings]\ntemperature=0\n", "0"},
        FindCase{"BlanksAroundNamesAndValue",
                 "  [ QUARNEL SETTINGS ]  \r\n\tTEMPERATURE \t=  17 \r\n", "17"},
        FindCase{"QuotesAreRemoved", "[QUARNEL SETTINGS]\nTEMPERATURE=\"1\"\n", "1"},
        FindCase{"UnmatchedQuoteKept", "[QUARNEL SETTINGS]\nTEMPERATURE=\"1\n", "\"1"},
        FindCase{"EmptyValue", "[QUARNEL SETTINGS]\nTEMPERATURE=\n", ""},
        FindCase{"FirstDuplicateWins", "[QUARNEL SETTINGS]\nTEMPERATURE=0\nTEMPERATURE=1\n", "0"},
        FindCase{"FirstSectionWins", "[QUARNEL SETTINGS]\nX=1\n[QUARNEL SETTINGS]\nTEMPERATURE=1\n",
                 std::nullopt},
        FindCase{"KeyOfOtherSection", "[OTHER]\nTEMPERATURE=1\n[QUARNEL SETTINGS]\nA=2\n",
                 std::nullopt},
        FindCase{"KeyBeforeAnySection", "TEMPERATURE=1\n[QUARNEL SETTINGS]\n", std::nullopt},
        FindCase{"MissingSection", "TEMPERATURE=1\n", std::nullopt},
        FindCase{"EmptyText", "", std::nullopt},
        FindCase{"CommentedOut", "[QUARNEL SETTINGS]\n;TEMPERATURE=1\n", std::nullopt},
        FindCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF[QUARNEL SETTINGS]\nTEMPERATURE=3\n", "3"},
        FindCase{"NoFinalNewline", "[QUARNEL SETTINGS]\nTEMPERATURE=5", "5"},
        FindCase{"UnclosedHeaderIsNoSection", "[QUARNEL SETTINGS\nTEMPERATURE=5\n", std::nullopt},
        FindCase{"OldMacLineEnds", "[QUARNEL SETTINGS]\rX=2\rTEMPERATURE=1\r", "1"},
        FindCase{"MixedLineEnds", "[QUARNEL SETTINGS]\r\nX=2\rTEMPERATURE=4\n", "4"},
        FindCase{"EqualsInValue", "[QUARNEL SETTINGS]\nTEMPERATURE=a=b\n", "a=b"},
        FindCase{"BinaryGarbageAround",
                 "\x00\xFF\x01]]\n[[\n=\n[QUARNEL SETTINGS]\n\x00\x7F=\x80\nTEMPERATURE=9\n"s,
                 "9"}),
    [](const auto& row) { return std::string(row.param.name); });

// One editing case: the text before, the keys to set in section "QUARNEL SETTINGS", and the exact
// whole text expected after.
struct SetCase {
  const char* name;
  std::string before;
  // Applied in order, with names compared case-insensitively. In KeyNamedTwiceTakesTheLaterValue,
  // {"A","1"} then {"a","2"} leaves one line A=2, added after the existing B=5.
  std::vector<IniEntry> entries;
  std::string after;
};

// Test names carry the row name; the row itself is not worth printing.
inline void PrintTo(const SetCase& row, std::ostream* out) { *out << row.name; }

class SetIniValuesTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetIniValuesTest, EditsOnlyTheNamedKeys) {
  // The whole text is compared, so any change outside the named keys fails, including a change of
  // line ending or of a key's spelling.
  EXPECT_EQ(SetIniValues(GetParam().before, "QUARNEL SETTINGS", GetParam().entries),
            GetParam().after);
}

// The rows show where new keys go: after the section's last key and before a blank line
// (AddedAfterLastLineOfSection), or in a new section at the end, after a newline is added to a
// last line that lacks one (SectionAppended).
INSTANTIATE_TEST_SUITE_P(
    Table, SetIniValuesTest,
    ::testing::Values(
        SetCase{"NewFile",
                "",
                {{"TEMPERATURE", "1"}, {"ATUO START", "0"}},
                "[QUARNEL SETTINGS]\nTEMPERATURE=1\nATUO START=0\n"},
        SetCase{
            "ReplaceKeepsSpellingAndOtherLines",
            "; mine\n[Other]\nTEMPERATURE=5\n[quarnel settings]\n Temperature = 0 \nTFT_TURN=2\n",
            {{"TEMPERATURE", "1"}},
            "; mine\n[Other]\nTEMPERATURE=5\n[quarnel settings]\nTemperature=1\nTFT_TURN=2\n"},
        SetCase{"AddedAfterLastLineOfSection",
                "[QUARNEL SETTINGS]\nA=1\n\n[Next]\nB=2\n",
                {{"C", "3"}},
                "[QUARNEL SETTINGS]\nA=1\nC=3\n\n[Next]\nB=2\n"},
        SetCase{"SectionAppended",
                "[Other]\nA=1",
                {{"TEMPERATURE", "0"}},
                "[Other]\nA=1\n[QUARNEL SETTINGS]\nTEMPERATURE=0\n"},
        SetCase{"WindowsLineEndingsKept",
                "[QUARNEL SETTINGS]\r\nA=1\r\n",
                {{"A", "2"}, {"B", "3"}},
                "[QUARNEL SETTINGS]\r\nA=2\r\nB=3\r\n"},
        SetCase{"OnlyFirstDuplicateChanges",
                "[QUARNEL SETTINGS]\nA=1\nA=2\n",
                {{"a", "7"}},
                "[QUARNEL SETTINGS]\nA=7\nA=2\n"},
        SetCase{"OldMacLineEndsKept",
                "[QUARNEL SETTINGS]\rA=1\r",
                {{"A", "2"}, {"B", "3"}},
                "[QUARNEL SETTINGS]\rA=2\rB=3\r"},
        SetCase{"KeyNamedTwiceTakesTheLaterValue",
                "[QUARNEL SETTINGS]\nB=0\n",
                {{"A", "1"}, {"b", "5"}, {"a", "2"}},
                "[QUARNEL SETTINGS]\nB=5\nA=2\n"},
        SetCase{"HeaderWithoutNewlineAtEnd",
                "[QUARNEL SETTINGS]",
                {{"A", "1"}},
                "[QUARNEL SETTINGS]\nA=1\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// A round trip: each of three rounds rewrites the same two keys over the previous round's output,
// then reads them back, one of them by a lower-case name.
TEST(SetIniValues, WrittenValuesReadBack) {
  std::string text = "junk\x01\n[QUARNEL SETTINGS]\nX=1\n";
  for (int i = 0; i < 3; ++i) {
    const std::string value = std::to_string(i);
    // The entries are rebuilt each round so both keys take that round's value of i.
    const IniEntry entries[] = {{"TFT_TURN", value}, {"ATUO START", value}};
    text = SetIniValues(text, "QUARNEL SETTINGS", entries);
    EXPECT_EQ(FindIniValue(text, "QUARNEL SETTINGS", "tft_turn"), value);
    EXPECT_EQ(FindIniValue(text, "QUARNEL SETTINGS", "ATUO START"), value);
    // X is never named in the entries, so it must keep its value through every rewrite.
    EXPECT_EQ(FindIniValue(text, "QUARNEL SETTINGS", "X"), "1");
  }
  // The junk line with a control byte, which comes before any section, is still first after all
  // three rewrites.
  EXPECT_TRUE(text.starts_with("junk\x01\n"));
}

}  // namespace
}  // namespace quarnel
