// SPDX-License-Identifier: GPL-3.0-or-later
// What Linux can put where Setting.ini belongs, and a disk that fills up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "settings/settings_store.h"
#include "support/temp_folder.h"
#include "unusable_file_case.h"

namespace quarnel {

std::vector<UnusableFileCase> PlatformUnusableFiles() {
  return {
      {"FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); },
       "not a regular file"},
      {"link to a device",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "not a regular file"},
  };
}

namespace {

using testing::TempFolder;
using testing::WriteFile;

// A full disk is reported with the file the user knows and the system's reason, not the
// name of an internal temporary file. Needs a tiny file system of its own, so root only.
TEST(WriteSettingByte, FullDiskNamesTheSettingsFileAndTheReason) {
  TempFolder folder;
  const auto mountPoint = folder.path() / "small";
  std::filesystem::create_directories(mountPoint);
  if (::geteuid() != 0 ||
      std::system(
          ("mount -t tmpfs -o size=8k tmpfs '" + mountPoint.string() + "' 2>/dev/null").c_str()) !=
          0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  }
  const auto path = mountPoint / "Setting.ini";
  IniFile ini;
  LoadSettings(ini, path);
  WriteFile(mountPoint / "filler", std::string(8192, 'x'));
  std::string problem;
  const bool written = WriteSettingByte(ini, kKeyTftTurn, 1, kDefaultSettings, &problem);
  std::system(("umount '" + mountPoint.string() + "'").c_str());
  EXPECT_FALSE(written);
  EXPECT_EQ(problem, path.string() + ": No space left on device");
}

}  // namespace
}  // namespace quarnel
