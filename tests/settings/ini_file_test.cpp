// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "settings/atomic_file.h"
#include "settings/settings_store.h"
#include "settings/write_lock.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "text/bounded_file.h"

namespace quarnel {
namespace {

using testing::ChildProcess;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Writes two keys in turn, for ever, until killed.
const bool kBurstWriter = testing::RegisterChildRole("burst writer", [](const std::string& path) {
  IniFile ini;
  ini.SetPath(testing::ArgumentPath(path));
  for (unsigned counter = 1;; ++counter) {
    ini.WriteValue(kSettingsSection, "COUNTER", std::to_string(counter));
    WriteSettingByte(ini, kKeyTftTurn, static_cast<std::uint8_t>(counter % 4), kDefaultSettings);
  }
  return 0;
});

TEST(IniFile, MissingPathFileSectionOrKeyReadsEmpty) {
  TempFolder folder;
  IniFile ini;
  EXPECT_EQ(ini.ReadValue("QUARNEL SETTINGS", "TEMPERATURE"), "");
  ini.SetPath(folder.path() / "absent.ini");
  EXPECT_EQ(ini.ReadValue("QUARNEL SETTINGS", "TEMPERATURE"), "");
  WriteFile(folder.path() / "a.ini", "[OTHER]\nTEMPERATURE=1\n");
  ini.SetPath(folder.path() / "a.ini");
  EXPECT_EQ(ini.ReadValue("QUARNEL SETTINGS", "TEMPERATURE"), "");
}

TEST(IniFile, ValuesAreCutToNineCharacters) {
  TempFolder folder;
  IniFile ini;
  ini.SetPath(folder.path() / "a.ini");
  ASSERT_TRUE(ini.WriteValue("S", "K", "abcdefghijkl"));
  EXPECT_EQ(ini.ReadValue("S", "K"), "abcdefghi");
  EXPECT_NE(ReadFile(ini.Path()).find("K=abcdefghijkl\n"), std::string::npos);
}

TEST(IniFile, UnreadableExistingFileIsNotReplaced) {
  TempFolder folder;
  // A folder where the file should be cannot be read as a file; it must survive the write.
  std::filesystem::create_directories(folder.path() / "Setting.ini" / "inner");
  IniFile ini;
  ini.SetPath(folder.path() / "Setting.ini");
  EXPECT_FALSE(ini.WriteValue("S", "K", "1"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "Setting.ini" / "inner"));
}

// Folder and file names outside the ANSI code page (a user's name in their profile path)
// reach the file system whole: the file, its lock and its temporary files alike.
TEST(IniFile, PathsBeyondTheCodePageAreKeptWhole) {
  TempFolder folder;
  const auto dir = folder.path() / std::filesystem::path(u8"\u663e\u793a \u00e9");
  const auto path = dir / std::filesystem::path(u8"S\u00e9tting.ini");
  IniFile ini;
  LoadSettings(ini, path);
  ASSERT_TRUE(WriteSettingByte(ini, kKeyTftTurn, 3, kDefaultSettings));
  EXPECT_EQ(ini.ReadValue(kSettingsSection, kKeyTftTurn), "3");
  EXPECT_TRUE(std::filesystem::exists(WriteLock::LockPathFor(path)));
  EXPECT_EQ(WriteLock::LockPathFor(path).filename(),
            std::filesystem::path(u8".S\u00e9tting.ini.lock"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

// A writer killed at an arbitrary moment of a burst of writes never leaves a reader with a
// partial file: every read sees all fourteen keys, and so does the file left behind.
TEST(IniFile, FileStaysWholeWhenTheWriterIsKilledMidBurst) {
  TempFolder folder;
  const auto path = folder.path() / "Setting.ini";
  IniFile ini;
  LoadSettings(ini, path);
  const std::string firstStart = ReadFile(path);

  ChildProcess child("burst writer", testing::PathArgument(path));

  auto checkWhole = [&](const std::string& text) {
    for (auto key : {kKeyTemperature, kKeyAutoStart, std::string_view("TFT_CTEMP"), kKeyTftOpen,
                     kKeyTftTurn}) {
      EXPECT_TRUE(FindIniValue(text, kSettingsSection, key).has_value()) << key << " in:\n" << text;
    }
    EXPECT_TRUE(text.starts_with(firstStart.substr(0, firstStart.find("TFT_TURN"))));
  };

  // Read as the programs read it: a reader that does not share the file for deletion (the C
  // runtime's) may be turned away on Windows while a rename lands on the name.
  auto read = [&] {
    text::FileText file = text::ReadBoundedFile(path, kMaxReadBytes);
    EXPECT_TRUE(file.ok()) << text::DescribeReadFailure(file);
    return file.text;
  };
  long lastCounter = 0;
  while (lastCounter < 100 && !::testing::Test::HasFailure()) {
    const std::string text = read();
    checkWhole(text);
    const long counter = std::stol(FindIniValue(text, kSettingsSection, "COUNTER").value_or("0"));
    EXPECT_GE(counter, lastCounter);
    lastCounter = counter;
    // A breath between reads, so the writer is not starved where every file operation
    // passes one server (Wine's).
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  child.Kill();
  EXPECT_EQ(child.Wait(), -1);
  checkWhole(read());
}

}  // namespace
}  // namespace quarnel
