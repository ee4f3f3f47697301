// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "settings/config_location.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing::ReadFile;
using testing::TempFolder;

struct QuoteCase {
  std::string path;
  std::optional<std::string> exec;  // the Exec value exactly as it must stand in the file
};

TEST(QuoteDesktopExec, QuotesByTheDesktopEntryRules) {
  const std::vector<QuoteCase> cases = {
      {"/usr/bin/quarnel", R"("/usr/bin/quarnel")"},
      {"/opt/my apps/quarnel", R"("/opt/my apps/quarnel")"},
      // ", `, $ get one backslash by the quoting rule; the string rule then doubles it.
      {R"(/tmp/a"b/quarnel)", R"("/tmp/a\\"b/quarnel")"},
      {"/tmp/$HOME/`x`/quarnel", R"("/tmp/\\$HOME/\\`x\\`/quarnel")"},
      {R"(/tmp/back\slash/quarnel)", R"("/tmp/back\\\\slash/quarnel")"},
      {"/tmp/100%/quarnel", R"("/tmp/100%%/quarnel")"},
      {"/tmp/it's;&|<>*?#()~=/quarnel", R"("/tmp/it's;&|<>*?#()~=/quarnel")"},
      {"/tmp/tab\there/quarnel", R"("/tmp/tab\there/quarnel")"},
      {"/tmp/\xE6\x98\xBE\xE7\xA4\xBA/quarnel", "\"/tmp/\xE6\x98\xBE\xE7\xA4\xBA/quarnel\""},
      {"relative/quarnel", std::nullopt},
      {"", std::nullopt},
      {"/tmp/\xFF/quarnel", std::nullopt},
      {"/tmp/cr\r/quarnel", std::nullopt},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(QuoteDesktopExec(path), exec) << path;
}

// A string value as readers take it: \n, \t, \s and \\ undone.
std::string UnescapeDesktopString(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 's' ? ' ' : next;
    } else {
      unescaped += value[i];
    }
  }
  return unescaped;
}

// Reads an Exec value back the way launchers do: string escapes first, then field codes
// (%% only), then the one quoted argument.
std::optional<std::string> ReadExecBack(const std::string& value) {
  const std::string unescaped = UnescapeDesktopString(value);
  std::string expanded;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    if (unescaped[i] == '%') {
      if (i + 1 >= unescaped.size() || unescaped[i + 1] != '%') return std::nullopt;
      ++i;
    }
    expanded += unescaped[i];
  }
  if (expanded.size() < 2 || expanded.front() != '"' || expanded.back() != '"') return std::nullopt;
  std::string argument;
  for (std::size_t i = 1; i + 1 < expanded.size(); ++i) {
    if (expanded[i] == '\\') {
      const char next = expanded[++i];
      if (next != '"' && next != '`' && next != '$' && next != '\\') return std::nullopt;
      argument += next;
    } else if (expanded[i] == '"') {
      return std::nullopt;
    } else {
      argument += expanded[i];
    }
  }
  return argument;
}

TEST(QuoteDesktopExec, ReadsBackToThePath) {
  for (const std::string path :
       {"/a b/c\"d/$e/`f`/g\\h/%i/j\nk\tl/quarnel", "/x\\\\\"\"$$/quarnel"}) {
    const auto exec = QuoteDesktopExec(path);
    ASSERT_TRUE(exec.has_value()) << path;
    EXPECT_EQ(ReadExecBack(*exec), path);
  }
}

class SetAutoStartTest : public ::testing::Test {
 protected:
  std::string Entry() const { return ReadFile(folder_.path() / "autostart" / "Quarnel.desktop"); }
  bool EntryExists() const {
    return std::filesystem::exists(folder_.path() / "autostart" / "Quarnel.desktop");
  }
  bool Set(std::uint8_t value, const std::filesystem::path& exe) {
    return SetAutoStart(AutoStart{value}, exe, folder_.path() / "autostart");
  }

  TempFolder folder_;
};

TEST_F(SetAutoStartTest, OneWritesAndReplacesZeroDeletesOthersChangeNothing) {
  EXPECT_TRUE(Set(0, "/old/quarnel"));  // nothing to delete: no failure
  EXPECT_FALSE(EntryExists());
  EXPECT_TRUE(Set(1, "/old place/quarnel"));
  EXPECT_NE(Entry().find("\nExec=\"/old place/quarnel\"\n"), std::string::npos);
  EXPECT_TRUE(Set(1, "/new/quarnel"));
  EXPECT_NE(Entry().find("\nExec=\"/new/quarnel\"\n"), std::string::npos);
  EXPECT_EQ(Entry().find("/old"), std::string::npos);
  const std::string before = Entry();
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
  ASSERT_TRUE(SetAutoStart(AutoStart::kOn, "/usr/bin/quarnel", autostart, "/home/a user/cfg"));
  EXPECT_NE(Entry().find("\nExec=\"/usr/bin/quarnel\" --config-dir \"/home/a user/cfg\"\n"),
            std::string::npos);
  ASSERT_TRUE(SetAutoStart(AutoStart::kOn, "/usr/bin/quarnel", autostart, "rel/../cfg"));
  const std::string absolute = (std::filesystem::current_path() / "cfg").string();
  EXPECT_NE(Entry().find("--config-dir \"" + absolute + "\"\n"), std::string::npos) << Entry();
}

// The session checks TryExec before it starts the entry: once the program is uninstalled, the
// entry the user's settings left behind starts nothing. Its value is the bare path.
TEST_F(SetAutoStartTest, TryExecNamesTheProgramTheEntryStarts) {
  for (const std::string exe : {"/usr/bin/quarnel", "/opt/my apps/quarnel",
                                "/home/it's \"$HOME\" `x` 100%/back\\slash/tab\there/quarnel"}) {
    ASSERT_TRUE(Set(1, exe)) << exe;
    const std::string entry = Entry();
    const std::size_t start = entry.find("\nTryExec=");
    ASSERT_NE(start, std::string::npos) << entry;
    const std::size_t value = start + std::string("\nTryExec=").size();
    const std::string tryExec = entry.substr(value, entry.find('\n', value) - value);
    EXPECT_EQ(UnescapeDesktopString(tryExec), exe) << entry;
    const std::size_t exec = entry.find("\nExec=") + std::string("\nExec=").size();
    EXPECT_EQ(ReadExecBack(entry.substr(exec, entry.find('\n', exec) - exec)), exe) << entry;
  }
}

TEST_F(SetAutoStartTest, UnrepresentablePathWritesNothing) {
  EXPECT_FALSE(Set(1, "/tmp/\xFF/quarnel"));
  EXPECT_FALSE(EntryExists());
}

TEST_F(SetAutoStartTest, EntryPassesTheDesktopFileValidator) {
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
    EXPECT_EQ(ReadFile(folder_.path() / "out.txt"), "") << exe;
  }
}

TEST(TrayExecutableBeside, NamesTheTrayApplicationInTheSameFolder) {
  EXPECT_EQ(TrayExecutableBeside("/opt/q r/quarneld"), "/opt/q r/quarnel");
  EXPECT_EQ(TrayExecutableBeside("/usr/bin/quarnel"), "/usr/bin/quarnel");
  EXPECT_TRUE(RunningExecutablePath().is_absolute());
}

TEST(ConfigLocation, FollowsTheBaseDirectoryRules) {
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(SettingsFilePath(), "/cfg/quarnel/Setting.ini");
  EXPECT_EQ(AutostartFolder(), "/cfg/autostart");
  EXPECT_EQ(SettingsFilePath("/elsewhere"), "/elsewhere/Setting.ini");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/quarnel/Setting.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFolder(), "/home/someone/.config/quarnel");
}

}  // namespace
}  // namespace quarnel
