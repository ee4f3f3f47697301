// SPDX-License-Identifier: GPL-3.0-or-later
// The Run value and the Windows settings location, read back through the registry and the
// system's own command-line parser.

// The system header first: the others build on its definitions.
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/autostart.h"
#include "settings/config_location.h"
#include "settings/config_location_windows.h"
#include "settings/ini_file.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The value's text, or nothing when there is none.
std::optional<std::wstring> RunValue(const wchar_t* key) {
  DWORD size = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, key, L"Quarnel", RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(HKEY_CURRENT_USER, key, L"Quarnel", RRF_RT_REG_SZ, nullptr, value.data(),
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t) - 1);
  return value;
}

// The arguments the system makes of a command line when it starts the program.
std::vector<std::wstring> Arguments(const std::wstring& commandLine) {
  int count = 0;
  wchar_t** parsed = ::CommandLineToArgvW(commandLine.c_str(), &count);
  std::vector<std::wstring> arguments(parsed, parsed + count);
  ::LocalFree(parsed);
  return arguments;
}

// A key of the test's own, so running the tests never changes the machine's autostart.
class RunValueTest : public ::testing::Test {
 protected:
  void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuarnelTest"); }
  bool Set(std::uint8_t value, const fs::path& exe, const fs::path& configDir = {}) {
    return SetAutoStart(AutoStart{value}, exe, key_, configDir);
  }
  std::optional<std::wstring> Value() const { return RunValue(key_.c_str()); }

  const fs::path key_ = L"Software\\QuarnelTest\\Run";
};

TEST_F(RunValueTest, OneWritesAndReplacesZeroDeletesOthersChangeNothing) {
  EXPECT_TRUE(Set(0, L"C:\\old\\quarnel.exe"));  // nothing to delete: no failure
  EXPECT_FALSE(Value());
  EXPECT_FALSE(AutostartEntryExists(key_));
  EXPECT_TRUE(Set(1, L"C:\\old place\\quarnel.exe"));
  EXPECT_EQ(Value(), L"\"C:\\old place\\quarnel.exe\"");
  EXPECT_TRUE(AutostartEntryExists(key_));
  EXPECT_TRUE(Set(1, L"C:\\new\\quarnel.exe"));
  EXPECT_EQ(Value(), L"\"C:\\new\\quarnel.exe\"");
  EXPECT_TRUE(Set(2, L"C:\\other\\quarnel.exe"));
  EXPECT_EQ(Value(), L"\"C:\\new\\quarnel.exe\"");
  EXPECT_TRUE(Set(0, L"C:\\other\\quarnel.exe"));
  EXPECT_FALSE(Value());
  EXPECT_FALSE(AutostartEntryExists(key_));
  EXPECT_TRUE(Set(255, L"C:\\other\\quarnel.exe"));
  EXPECT_FALSE(Value());
}

// Whatever the path holds, the system's parser gives back the program and the settings
// folder as they were, each one argument: blanks, a folder's trailing backslash, characters
// outside the ANSI code page, and paths longer than the old 255-character buffer.
TEST_F(RunValueTest, TheSystemReadsTheCommandBackAsGiven) {
  const std::wstring deep = L"C:\\" + std::wstring(300, L'd') + L"\\quarnel.exe";
  const struct {
    const wchar_t* label;
    std::wstring exe;
    std::wstring configDir;
    std::vector<std::wstring> arguments;  // empty: nothing may be written
  } cases[] = {
      {L"blanks",
       L"C:\\Program Files\\Quarnel\\quarnel.exe",
       L"",
       {L"C:\\Program Files\\Quarnel\\quarnel.exe"}},
      {L"settings folder with its trailing backslash",
       L"C:\\Q\\quarnel.exe",
       L"D:\\my cfg\\",
       {L"C:\\Q\\quarnel.exe", L"--config-dir", L"D:\\my cfg\\"}},
      {L"characters outside the code page",
       L"C:\\\u663e\u793a\\quarnel.exe",
       L"C:\\\u00e9\u00df",
       {L"C:\\\u663e\u793a\\quarnel.exe", L"--config-dir", L"C:\\\u00e9\u00df"}},
      {L"%, & and ^ stand as they are",
       L"C:\\100%\\a&b^c\\quarnel.exe",
       L"",
       {L"C:\\100%\\a&b^c\\quarnel.exe"}},
      {L"a long path", deep, L"", {deep}},
      {L"a relative program path", L"quarnel.exe", L"", {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(fs::path(row.label).string());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuarnelTest");
    EXPECT_EQ(Set(1, row.exe, row.configDir), !row.arguments.empty());
    const auto value = Value();
    if (row.arguments.empty()) {
      EXPECT_FALSE(value);
      continue;
    }
    ASSERT_TRUE(value);
    EXPECT_EQ(Arguments(*value), row.arguments) << fs::path(*value).string();
  }
}

TEST_F(RunValueTest, ARelativeSettingsFolderIsMadeAbsolute) {
  ASSERT_TRUE(Set(1, L"C:\\Q\\quarnel.exe", L"rel\\..\\cfg"));
  const auto arguments = Arguments(Value().value_or(L""));
  ASSERT_EQ(arguments.size(), 3u);
  EXPECT_EQ(fs::path(arguments[2]), (fs::current_path() / L"cfg").lexically_normal());
}

// The default place is the user's own Run key, where the system looks at logon; a value
// already there (a real installation's) is put back afterwards.
TEST(SetAutoStart, DefaultsToTheUsersRunKey) {
  EXPECT_EQ(AutostartFolder(), fs::path(kRunKey));
  const auto before = RunValue(kRunKey);
  const fs::path tray = TrayExecutableBeside(RunningExecutablePath());
  ASSERT_TRUE(SetAutoStart(AutoStart::kOn, tray));
  EXPECT_EQ(RunValue(kRunKey), L"\"" + tray.native() + L"\"");
  ASSERT_TRUE(SetAutoStart(AutoStart::kOff, tray));
  EXPECT_FALSE(RunValue(kRunKey));
  if (before) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    ::RegSetValueExW(key, L"Quarnel", 0, REG_SZ, reinterpret_cast<const BYTE*>(before->c_str()),
                     static_cast<DWORD>((before->size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
}

TEST(TrayExecutableBeside, NamesTheTrayApplicationInTheSameFolder) {
  EXPECT_EQ(TrayExecutableBeside(L"C:\\Q r\\quarneld.exe"), fs::path(L"C:\\Q r\\quarnel.exe"));
  const fs::path self = RunningExecutablePath();
  EXPECT_TRUE(self.is_absolute());
  EXPECT_EQ(self.filename(), fs::path(L"settings_autostart_test.exe"));
}

fs::path KnownFolder(const KNOWNFOLDERID& id) {
  wchar_t* found = nullptr;
  EXPECT_EQ(::SHGetKnownFolderPath(id, 0, nullptr, &found), S_OK);
  const fs::path folder = found;
  ::CoTaskMemFree(found);
  return folder;
}

TEST(ConfigLocation, BesideTheProgramWhenItsFolderTakesFilesElseTheRoamingProfile) {
  const fs::path roaming = KnownFolder(FOLDERID_RoamingAppData);
  EXPECT_EQ(ConfigHome(), roaming);
  EXPECT_EQ(CacheHome(), KnownFolder(FOLDERID_LocalAppData));

  // The test program's build folder takes files: the settings sit beside it.
  const fs::path self = RunningExecutablePath();
  EXPECT_EQ(SettingsFolder(), self.parent_path());
  EXPECT_EQ(SettingsFilePath(), self.parent_path() / L"Setting.ini");
  EXPECT_EQ(SettingsFilePath(L"D:\\elsewhere"), fs::path(L"D:\\elsewhere\\Setting.ini"));

  // A program whose folder cannot take a file (here a file stands where the folder would)
  // keeps its settings in the roaming profile.
  testing::TempFolder folder;
  testing::WriteFile(folder.path() / "not a folder", "x");
  EXPECT_FALSE(FolderTakesNewFiles(folder.path() / "not a folder"));
  EXPECT_EQ(SettingsFolderFor(folder.path() / "not a folder" / "quarnel.exe"), roaming / "Quarnel");
  EXPECT_EQ(SettingsFolderFor(folder.path() / "quarnel.exe"), folder.path());
  // The probe leaves nothing behind.
  EXPECT_TRUE(FolderTakesNewFiles(folder.path()));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

// The setup program's "Start with Windows" box, unticked, holds past the first start: the
// first start writes autostart off and no Run value.
TEST(InstallerChoice, TheFirstStartTakesTheSetupProgramsAutostartChoice) {
  const std::wstring key(kInstallerChoiceKey);
  struct Row {
    const char* what;
    std::optional<DWORD> recorded;
    AutoStart expected;
  };
  const Row rows[] = {
      {"no setup program", std::nullopt, AutoStart::kOn},
      {"ticked", 1, AutoStart::kOn},
      {"unticked", 0, AutoStart::kOff},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    if (row.recorded) {
      const DWORD value = *row.recorded;
      ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"AutoStart", REG_DWORD, &value,
                                  sizeof value),
                ERROR_SUCCESS);
    }
    testing::TempFolder folder;
    IniFile ini;
    std::vector<std::uint8_t> registered;
    const LoadResult result =
        LoadSettings(ini, folder.path() / "Setting.ini",
                     [&registered](std::uint8_t value) { registered.push_back(value); });
    EXPECT_TRUE(result.firstStart);
    EXPECT_EQ(result.settings.autoStart, row.expected);
    EXPECT_EQ(ini.ReadValue(kSettingsSection, kKeyAutoStart),
              std::to_string(AutoStartByte(row.expected)));
    EXPECT_EQ(registered, row.expected == AutoStart::kOn ? std::vector<std::uint8_t>{1}
                                                         : std::vector<std::uint8_t>{});
  }
  ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace
}  // namespace quarnel
