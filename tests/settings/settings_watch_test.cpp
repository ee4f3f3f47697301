// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "settings/app_settings.h"
#include "settings/ini_file.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// Whether the watch reports a change within a second of `act`: events are read the way the
// programs read them, after poll says the descriptor is readable.
bool Reported(SettingsWatch& watch) {
  bool changed = false;
  pollfd ready{watch.Fd(), POLLIN, 0};
  while (::poll(&ready, 1, 300) > 0) changed = watch.ReadPending() || changed;
  return changed;
}

TEST(SettingsWatch, ReportsChangesToTheFileAndNothingElse) {
  TempFolder folder;
  const auto dir = folder.path() / "quarnel";
  const auto path = dir / "Setting.ini";
  IniFile ini;
  LoadSettings(ini, path);
  SettingsWatch watch(path);
  ASSERT_GE(watch.Fd(), 0) << watch.problem();
  Reported(watch);

  struct Case {
    const char* label;
    std::function<void()> act;
    bool reported;
  };
  const Case cases[] = {
      {"the program's own write", [&] { WriteSettingByte(ini, kKeyTftTurn, 1, kDefaultSettings); },
       true},
      {"an editor's save: temporary file renamed over it",
       [&] {
         WriteFile(dir / ".Setting.ini.swp", "[QUARNEL SETTINGS]\nTFT_OPEN=0\n");
         std::filesystem::rename(dir / ".Setting.ini.swp", path);
       },
       true},
      {"written in place", [&] { WriteFile(path, "[QUARNEL SETTINGS]\nTFT_OPEN=1\n"); }, true},
      {"another file in the folder", [&] { WriteFile(dir / "notes.txt", "x"); }, false},
      {"a file whose name only starts the same", [&] { WriteFile(dir / "Setting.ini.bak", "x"); },
       false},
      {"removed", [&] { std::filesystem::remove(path); }, true},
      {"created again", [&] { WriteFile(path, "[QUARNEL SETTINGS]\n"); }, true},
      {"the folder removed and made again with a file",
       [&] {
         std::filesystem::remove_all(dir);
         std::filesystem::create_directories(dir);
         WriteFile(path, "[QUARNEL SETTINGS]\nTFT_TURN=2\n");
       },
       true},
      {"a write after the folder came back", [&] { WriteFile(path, "[QUARNEL SETTINGS]\n"); },
       true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    row.act();
    EXPECT_EQ(Reported(watch), row.reported);
  }
}

}  // namespace
}  // namespace quarnel
