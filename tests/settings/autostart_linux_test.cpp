// SPDX-License-Identifier: GPL-3.0-or-later
// The XDG autostart entry and the base-directory rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/autostart.h"
#include "settings/config_location.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing::ReadFile;
using testing::TempFolder;

// Each test gets a fresh temporary folder, and entries go to its "autostart" subfolder, so the
// user's own autostart folder is never touched.
class SetAutoStartTest : public ::testing::Test {
 protected:
  std::string Entry() const { return ReadFile(folder_.path() / "autostart" / "Quarnel.desktop"); }
  bool EntryExists() const {
    return std::filesystem::exists(folder_.path() / "autostart" / "Quarnel.desktop");
  }
  // Takes a raw byte, not a named AutoStart value, so the tests can also pass values outside on
  // and off, such as 2 and 255.
  bool Set(std::uint8_t value, const std::filesystem::path& exe) {
    return SetAutoStart(AutoStart{value}, exe, folder_.path() / "autostart");
  }

  TempFolder folder_;
};

TEST_F(SetAutoStartTest, OneWritesAndReplacesZeroDeletesOthersChangeNothing) {
  EXPECT_TRUE(Set(0, "/old/quarnel"));  // nothing to delete: no failure
  EXPECT_FALSE(EntryExists());
  // The newlines on both sides of the search text make it match the whole Exec line, quotes
  // included, around a path with a blank.
  EXPECT_TRUE(Set(1, "/old place/quarnel"));
  EXPECT_NE(Entry().find("\nExec=\"/old place/quarnel\"\n"), std::string::npos);
  EXPECT_TRUE(Set(1, "/new/quarnel"));
  EXPECT_NE(Entry().find("\nExec=\"/new/quarnel\"\n"), std::string::npos);
  // Setting 1 again rewrites the entry entirely: no part of the earlier path is left.
  EXPECT_EQ(Entry().find("/old"), std::string::npos);
  const std::string before = Entry();
  // 2 is neither on nor off, so the entry must stay byte for byte as it was.
  EXPECT_TRUE(Set(2, "/other/quarnel"));
  EXPECT_EQ(Entry(), before);
  EXPECT_TRUE(Set(0, "/other/quarnel"));
  EXPECT_FALSE(EntryExists());
  EXPECT_TRUE(Set(255, "/other/quarnel"));
  EXPECT_FALSE(EntryExists());
}

// A settings folder given on the command line is where the session's start must look too.
TEST_F(SetAutoStartTest, AGivenSettingsFolderIsCarriedAsAnAbsoluteArgument) {
  const std::filesystem::path autostart = folder_.path() / "autostart";
  // The settings folder holds a blank, so it is quoted as its own argument after --config-dir.
  ASSERT_TRUE(SetAutoStart(AutoStart::kOn, "/usr/bin/quarnel", autostart, "/home/a user/cfg"));
  EXPECT_NE(Entry().find("\nExec=\"/usr/bin/quarnel\" --config-dir \"/home/a user/cfg\"\n"),
            std::string::npos);
  ASSERT_TRUE(SetAutoStart(AutoStart::kOn, "/usr/bin/quarnel", autostart, "rel/../cfg"));
  // "rel/../cfg" is resolved against the current directory and normalised, so the expected folder
  // is current_path()/"cfg".
  const std::string absolute = (std::filesystem::current_path() / "cfg").string();
  EXPECT_NE(Entry().find("--config-dir \"" + absolute + "\"\n"), std::string::npos) << Entry();
}

TEST_F(SetAutoStartTest, UnrepresentablePathWritesNothing) {
  // The 0xFF byte cannot stand in the UTF-8 entry, so the call fails and no file is written.
  EXPECT_FALSE(Set(1, "/tmp/\xFF/quarnel"));
  EXPECT_FALSE(EntryExists());
}

TEST_F(SetAutoStartTest, EntryPassesTheDesktopFileValidator) {
  // The test is skipped, not failed, when the validator cannot be found.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "desktop-file-validate is not installed";
  }
  for (const char* exe :
       {"/usr/bin/quarnel", "/home/a user/it's \"$HOME\" `x` 100%/back\\slash/quarnel"}) {
    ASSERT_TRUE(Set(1, exe));
    const auto entry = folder_.path() / "autostart" / "Quarnel.desktop";
    const std::string command = "desktop-file-validate '" + entry.string() + "' > '" +
                                (folder_.path() / "out.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << exe << "\n"
                                               << ReadFile(folder_.path() / "out.txt");
    // The validator must print nothing, so its warnings fail the test as well as its errors.
    EXPECT_EQ(ReadFile(folder_.path() / "out.txt"), "") << exe;
  }
}

TEST(TrayExecutableBeside, NamesTheTrayApplicationInTheSameFolder) {
  // Only the file name changes; a name that is already the tray's maps to itself.
  EXPECT_EQ(TrayExecutableBeside("/opt/q r/quarneld"), "/opt/q r/quarnel");
  EXPECT_EQ(TrayExecutableBeside("/usr/bin/quarnel"), "/usr/bin/quarnel");
  EXPECT_TRUE(RunningExecutablePath().is_absolute());
}

TEST(ConfigLocation, FollowsTheBaseDirectoryRules) {
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(SettingsFilePath(), "/cfg/quarnel/Setting.ini");
  EXPECT_EQ(AutostartFolder(), "/cfg/autostart");
  // A folder given explicitly is used as it is, with no "quarnel" subfolder added.
  EXPECT_EQ(SettingsFilePath("/elsewhere"), "/elsewhere/Setting.ini");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  // A relative XDG_CONFIG_HOME is ignored, so the HOME/.config fallback applies.
  EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/quarnel/Setting.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFolder(), "/home/someone/.config/quarnel");
}

}  // namespace
}  // namespace quarnel
