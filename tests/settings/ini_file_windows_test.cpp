// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows replacement: what it keeps of the old file, and what it leaves alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "settings/ini_file.h"
#include "settings/write_lock.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Nothing but the file and the writers' lock: no temporary file was left.
void ExpectOnlyTheFileAndItsLock(const fs::path& path) {
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    EXPECT_TRUE(entry.path() == path || entry.path() == WriteLock::LockPathFor(path))
        << entry.path().string();
  }
}

// ReplaceFileW keeps the old file's attributes, as the Linux replacement keeps its mode.
TEST(IniFile, ReplacementKeepsTheFilesAttributes) {
  TempFolder folder;
  const fs::path path = folder.path() / "Setting.ini";
  WriteFile(path, "# mine\r\n[S]\r\nK=1\r\n");
  ASSERT_NE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
  IniFile ini;
  ini.SetPath(path);
  std::string problem;
  ASSERT_TRUE(ini.WriteValue("S", "K", "2", &problem)) << problem;
  EXPECT_EQ(ReadFile(path), "# mine\r\n[S]\r\nK=2\r\n");
  EXPECT_NE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // The lock file is hidden too, as its leading dot hides it elsewhere.
  EXPECT_NE(::GetFileAttributesW(WriteLock::LockPathFor(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  ExpectOnlyTheFileAndItsLock(path);
}

// What the user or another program decided about the file stands: the write is refused
// with the reason, and the file is as it was.
TEST(IniFile, FilesThatMustNotBeReplacedAreLeftAsTheyAre) {
  const struct {
    const char* label;
    void (*hold)(const fs::path&);
    const char* problemEnd;
  } cases[] = {
      {"marked read-only",
       [](const fs::path& p) { ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY); },
       ": marked read-only; it is left as it is"},
      {"held open for writing by a program that shares it for reading only",
       [](const fs::path& p) {
         // Held for the rest of the process, as an editor that keeps it open would.
         ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
       },
       ": Permission denied"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    TempFolder folder;
    const fs::path path = folder.path() / "Setting.ini";
    WriteFile(path, "[S]\r\nK=1\r\n");
    row.hold(path);
    IniFile ini;
    ini.SetPath(path);
    std::string problem;
    EXPECT_FALSE(ini.WriteValue("S", "K", "2", &problem));
    EXPECT_EQ(problem, path.string() + row.problemEnd);
    EXPECT_EQ(ReadFile(path), "[S]\r\nK=1\r\n");
    ExpectOnlyTheFileAndItsLock(path);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A device name given as the settings file is never opened, read or replaced.
TEST(IniFile, ADeviceNameIsNotASettingsFile) {
  TempFolder folder;
  IniFile ini;
  ini.SetPath(folder.path() / "NUL");
  std::string problem;
  EXPECT_FALSE(ini.WriteValue("S", "K", "1", &problem));
  EXPECT_EQ(problem,
            (folder.path() / "NUL").string() + ": not a regular file; it is left as it is");
  EXPECT_EQ(ini.ReadValues("S", {}).problem,
            (folder.path() / "NUL").string() + ": not a regular file");
}

}  // namespace
}  // namespace quarnel
