#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "temp_folder.h"

namespace quarnel {
namespace {

using namespace std::string_literals;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

struct ByteCase {
  const char* text;
  std::uint8_t expected;
};

TEST(ParseSettingByte, ReadsLikeTheCLibraryAndKeepsTheLowByte) {
  const std::vector<ByteCase> cases = {
      {"1", 1},     {"", 0},    {"-1", 255},        {"256", 0},     {"2x", 2},
      {"255", 255}, {"  7", 7}, {"+3", 3},          {"-256", 0},    {"-255", 1},
      {"x2", 0},    {"- 1", 0}, {"999999999", 255}, {"\t\n12", 12}, {"0x10", 0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseSettingByte(text), expected) << '"' << text << '"';
  }
}

constexpr const char* kFirstStartFile =
    "[QUARNEL SETTINGS]\n"
    "TEMPERATURE=1\n"
    "ATUO START=1\n"
    "TFT_CTEMP=1\n"
    "TFT_CFREQ=1\n"
    "TFT_CTRPM=1\n"
    "TFT_CPOWER=1\n"
    "TFT_GTEMP=1\n"
    "TFT_GFREQ=1\n"
    "TFT_GTRPM=1\n"
    "TFT_GPOWER=1\n"
    "TFT_OPEN=1\n"
    "TFT_SPEED=0\n"
    "TFT_ANIMATION=1\n"
    "TFT_TURN=0\n";

class LoadSettingsTest : public ::testing::Test {
 protected:
  LoadResult Load() {
    return LoadSettings(ini_, path_,
                        [this](std::uint8_t value) { autoStartCalls_.push_back(value); });
  }

  TempFolder folder_;
  std::filesystem::path path_ = folder_.path() / "quarnel" / "Setting.ini";
  IniFile ini_;
  std::vector<std::uint8_t> autoStartCalls_;
};

TEST_F(LoadSettingsTest, FirstStartWritesAllDefaultsAndRegistersAutoStart) {
  const LoadResult result = Load();
  EXPECT_TRUE(result.firstStart);
  EXPECT_TRUE(result.defaultsWritten);
  EXPECT_EQ(ReadFile(path_), kFirstStartFile);
  const TftConfig expectedTft{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0};
  EXPECT_EQ(result.settings, (AppSettings{1, 1, expectedTft}));
  EXPECT_EQ(autoStartCalls_, std::vector<std::uint8_t>{1});
  EXPECT_EQ(ini_.Path(), path_);

  // The second start reads what the first one wrote, and registers nothing.
  const LoadResult again = Load();
  EXPECT_FALSE(again.firstStart);
  EXPECT_EQ(again.settings, result.settings);
  EXPECT_EQ(autoStartCalls_.size(), 1u);
}

TEST_F(LoadSettingsTest, MissingKeysReadAsZeroAndNothingIsWritten) {
  std::filesystem::create_directories(path_.parent_path());
  WriteFile(path_, "[QUARNEL SETTINGS]\nTEMPERATURE=0\n");
  const LoadResult result = Load();
  EXPECT_FALSE(result.firstStart);
  EXPECT_EQ(result.settings, AppSettings{});
  EXPECT_EQ(ReadFile(path_), "[QUARNEL SETTINGS]\nTEMPERATURE=0\n");
  EXPECT_TRUE(autoStartCalls_.empty());
}

struct FileCase {
  const char* name;
  std::string contents;
  AppSettings expected;
};

// Test names carry the row name; the row itself is not worth printing.
inline void PrintTo(const FileCase& row, std::ostream* out) { *out << row.name; }

class LoadSettingsFileTest : public LoadSettingsTest,
                             public ::testing::WithParamInterface<FileCase> {};

TEST_P(LoadSettingsFileTest, ReadsAnyBytesByTheRules) {
  std::filesystem::create_directories(path_.parent_path());
  WriteFile(path_, GetParam().contents);
  const LoadResult result = Load();
  EXPECT_FALSE(result.firstStart);
  EXPECT_EQ(result.settings, GetParam().expected);
  EXPECT_EQ(ReadFile(path_), GetParam().contents);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadSettingsFileTest,
    ::testing::Values(
        FileCase{"OutOfRangeHandedOn",
                 "[QUARNEL SETTINGS]\nTFT_TURN=7\nTFT_SPEED=-1\nTEMPERATURE=256\n",
                 AppSettings{0, 0, TftConfig{.speed = 255, .turn = 7}}},
        FileCase{"TrailingJunk", "[QUARNEL SETTINGS]\nATUO START=2x\n", AppSettings{0, 2, {}}},
        // Only nine characters are read: "000000001" of "000000001234" is 1.
        FileCase{"NineCharacters",
                 "[QUARNEL SETTINGS]\nTFT_CTEMP=000000001234\nTFT_GTEMP=1234567891\n",
                 AppSettings{0, 0, TftConfig{.ctemp = 1, .gtemp = 123456789 & 0xFF}}},
        FileCase{"KeysIgnoreCase", "[Quarnel Settings]\natuo start=1\nTft_Open=1\n",
                 AppSettings{0, 1, TftConfig{.open = 1}}},
        FileCase{"DuplicateKeyFirstWins", "[QUARNEL SETTINGS]\nTEMPERATURE=1\nTEMPERATURE=0\n",
                 AppSettings{1, 0, {}}},
        FileCase{"MissingSection", "TEMPERATURE=1\nTFT_OPEN=1\n", AppSettings{}},
        FileCase{"HugeLine",
                 "[QUARNEL SETTINGS]\nTFT_CTEMP=" + std::string(1 << 20, '9') + "\nTFT_TURN=3\n",
                 AppSettings{0, 0, TftConfig{.ctemp = 999999999 & 0xFF, .turn = 3}}},
        FileCase{"BinaryGarbage",
                 "\x00\xFF\xFE\r\r\n[QUARNEL SETTINGS]\x00\nTFT_SPEED=\x01\x32\n\x80\x81=\n"s,
                 AppSettings{}},
        FileCase{"EmptyFile", "", AppSettings{}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LoadSettingsTest, UnwritableFolderKeepsDefaultsInMemory) {
  // A regular file where the folder should be: no folder can be made, even by root.
  WriteFile(folder_.path() / "quarnel", "not a folder");
  const LoadResult result = Load();
  EXPECT_TRUE(result.firstStart);
  EXPECT_FALSE(result.defaultsWritten);
  EXPECT_EQ(result.settings, kDefaultSettings);
  EXPECT_FALSE(WriteSettingByte(ini_, kKeyTemperature, 0));
}

TEST_F(LoadSettingsTest, ChangeIsWrittenAsDecimalText) {
  Load();
  EXPECT_TRUE(WriteSettingByte(ini_, kKeyTftTurn, 3));
  EXPECT_TRUE(WriteSettingByte(ini_, kKeyTemperature, 0));
  EXPECT_TRUE(WriteSettingByte(ini_, kKeyTftSpeed, 255));
  EXPECT_EQ(ini_.ReadValue(kSettingsSection, kKeyTftTurn), "3");
  EXPECT_EQ(ini_.ReadValue(kSettingsSection, kKeyTftSpeed), "255");
  const LoadResult result = Load();
  EXPECT_EQ(result.settings.temperatureUnit, 0);
  EXPECT_EQ(result.settings.tftConfig.turn, 3);
  EXPECT_EQ(result.settings.tftConfig.speed, 255);
  EXPECT_EQ(result.settings.tftConfig.ctemp, 1);
}

}  // namespace
}  // namespace quarnel
