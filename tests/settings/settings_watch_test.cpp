// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "settings/app_settings.h"
#include "settings/ini_file.h"
#include "settings/settings_store.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "watch_wait.h"

namespace quarnel {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// Changes one key of the file at the argument, as the other program does.
const bool kOtherWriter = testing::RegisterChildRole("other writer", [](const std::string& path) {
  // This role runs in its own process: it writes one key through an IniFile pointed at the path
  // its starter passed as UTF-8, and exits 0 when WriteSettingByte succeeds and 1 when it fails.
  IniFile ini;
  ini.SetPath(testing::ArgumentPath(path));
  return WriteSettingByte(ini, kKeyTftSpeed, 2, kDefaultSettings) ? 0 : 1;
});

// Whether the watch reports a change after `act`: events are read the way the programs
// read them, after the watch says they wait, until it stays quiet for 300 ms.
bool Reported(SettingsWatch& watch) {
  bool changed = false;
  // The loop ends only after a 300 ms stretch with nothing ready, so all of one act's events are
  // read before the next case starts. ReadPending comes before `|| changed` so it still runs once
  // a change has been seen.
  while (WaitUntilReady(watch, std::chrono::milliseconds(300))) {
    changed = watch.ReadPending() || changed;
  }
  return changed;
}

TEST(SettingsWatch, ReportsChangesToTheFileAndNothingElse) {
  TempFolder folder;
  const auto dir = folder.path() / "quarnel";
  const auto path = dir / "Setting.ini";
  IniFile ini;
  LoadSettings(ini, path);
  SettingsWatch watch(path);
  ASSERT_EQ(watch.problem(), "");
  // Reads whatever the setup left, so the first case sees only its own events.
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
         // A hidden file in the same folder is renamed over the settings file, replacing it rather
         // than writing into it.
         WriteFile(dir / ".Setting.ini.swp", "[QUARNEL SETTINGS]\nTFT_OPEN=0\n");
         std::filesystem::rename(dir / ".Setting.ini.swp", path);
       },
       true},
      {"written in place", [&] { WriteFile(path, "[QUARNEL SETTINGS]\nTFT_OPEN=1\n"); }, true},
      {"written by another program",
       [&] {
         // A failing ASSERT_EQ here returns only from this lambda, so the remaining cases still
         // run.
         ASSERT_EQ(testing::ChildProcess("other writer", testing::PathArgument(path)).Wait(), 0);
       },
       true},
      {"another file in the folder", [&] { WriteFile(dir / "notes.txt", "x"); }, false},
      {"a file whose name only starts the same", [&] { WriteFile(dir / "Setting.ini.bak", "x"); },
       false},
      {"removed", [&] { std::filesystem::remove(path); }, true},
      {"created again", [&] { WriteFile(path, "[QUARNEL SETTINGS]\n"); }, true},
      {"the folder removed and made again with a file",
       [&] {
         // The whole folder goes away and comes back. The next case checks that writes to the new
         // file are still reported.
         std::filesystem::remove_all(dir);
         std::filesystem::create_directories(dir);
         WriteFile(path, "[QUARNEL SETTINGS]\nTFT_TURN=2\n");
       },
       true},
      {"a write after the folder came back", [&] { WriteFile(path, "[QUARNEL SETTINGS]\n"); },
       true},
  };
  // The cases run in order on one file and folder, and each starts from what the one before left;
  // "created again" needs "removed" before it.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    row.act();
    EXPECT_EQ(Reported(watch), row.reported);
  }
}

}  // namespace
}  // namespace quarnel
