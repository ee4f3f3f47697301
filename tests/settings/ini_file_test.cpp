#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "settings/atomic_file.h"
#include "settings/settings_store.h"
#include "temp_folder.h"

namespace quarnel {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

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

TEST(IniFile, WriteKeepsModeAndFollowsSymlink) {
  TempFolder folder;
  const auto real = folder.path() / "real.ini";
  const auto link = folder.path() / "Setting.ini";
  WriteFile(real, "# mine\n[S]\nK=1\n");
  ::chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, link);
  IniFile ini;
  ini.SetPath(link);
  ASSERT_TRUE(ini.WriteValue("S", "K", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "# mine\n[S]\nK=2\n");
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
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

// A writer killed at an arbitrary moment of a burst of writes never leaves a reader with a
// partial file: every read sees all fourteen keys, and so does the file left behind.
TEST(IniFile, FileStaysWholeWhenTheWriterIsKilledMidBurst) {
  TempFolder folder;
  const auto path = folder.path() / "Setting.ini";
  IniFile ini;
  LoadSettings(ini, path);
  const std::string firstStart = ReadFile(path);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (unsigned counter = 1;; ++counter) {
      ini.WriteValue(kSettingsSection, "COUNTER", std::to_string(counter));
      WriteSettingByte(ini, kKeyTftTurn, static_cast<std::uint8_t>(counter % 4));
    }
  }

  auto checkWhole = [&](const std::string& text) {
    for (auto key : {kKeyTemperature, kKeyAutoStart, kKeyTftCtemp, kKeyTftOpen, kKeyTftTurn}) {
      EXPECT_TRUE(FindIniValue(text, kSettingsSection, key).has_value()) << key << " in:\n" << text;
    }
    EXPECT_TRUE(text.starts_with(firstStart.substr(0, firstStart.find("TFT_TURN"))));
  };

  long lastCounter = 0;
  while (lastCounter < 100 && !::testing::Test::HasFailure()) {
    const std::string text = ReadFile(path);
    checkWhole(text);
    const long counter = std::stol(FindIniValue(text, kSettingsSection, "COUNTER").value_or("0"));
    EXPECT_GE(counter, lastCounter);
    lastCounter = counter;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  checkWhole(ReadFile(path));
}

}  // namespace
}  // namespace quarnel
