// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "settings/atomic_file.h"
#include "settings/ini_text.h"
#include "settings/write_lock.h"
#include "support/child_process.h"
#include "support/metric_values.h"
#include "support/temp_folder.h"
#include "unusable_file_case.h"

namespace quarnel {
namespace {

using namespace std::string_literals;
using testing::ChildProcess;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Sleeps until killed: a process that runs.
const bool kSleeper = testing::RegisterChildRole("sleeper", [](const std::string&) {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  return 0;
});

// Writes the keys B0 to B39, one write each, into the file at the argument.
const bool kKeyWriter = testing::RegisterChildRole("key writer", [](const std::string& path) {
  IniFile ini;
  ini.SetPath(testing::ArgumentPath(path));
  for (int i = 0; i < 40; ++i) ini.WriteValue(kSettingsSection, "B" + std::to_string(i), "1");
  return 0;
});

// Takes the writers' lock of the file at the argument, says so with a file beside it, and
// holds the lock until killed.
const bool kLockHolder = testing::RegisterChildRole("lock holder", [](const std::string& path) {
  std::string problem;
  const WriteLock lock = WriteLock::Acquire(testing::ArgumentPath(path), problem);
  if (!lock.ok()) return 1;
  WriteFile(testing::ArgumentPath(path + ".held"), "");
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  return 0;
});

// Waits (up to a minute: starting a process under Wine is slow) until `ready` says so.
template <typename Ready>
bool WaitFor(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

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
  EXPECT_EQ(result.settings, (AppSettings{TemperatureUnit{1}, AutoStart{1}, expectedTft}));
  EXPECT_EQ(autoStartCalls_, std::vector<std::uint8_t>{1});
  EXPECT_EQ(ini_.Path(), path_);

  // The second start reads what the first one wrote, and registers nothing.
  const LoadResult again = Load();
  EXPECT_FALSE(again.firstStart);
  EXPECT_EQ(again.settings, result.settings);
  EXPECT_EQ(autoStartCalls_.size(), 1u);
}

// quarneld registers no entry, so the file it creates must not say that autostart is on:
// the window program started later reads it.
TEST_F(LoadSettingsTest, FirstStartWithoutARegistrarWritesAutoStartOff) {
  const LoadResult result = LoadSettings(ini_, path_);
  EXPECT_TRUE(result.defaultsWritten);
  EXPECT_EQ(result.settings.autoStart, AutoStart::kOff);
  EXPECT_EQ(ini_.ReadValue(kSettingsSection, kKeyAutoStart), "0");
  EXPECT_EQ(LoadSettings(ini_, path_).settings.autoStart, AutoStart::kOff);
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
                 AppSettings{TemperatureUnit{0}, AutoStart{0}, TftConfig{.speed = 255, .turn = 7}}},
        FileCase{"TrailingJunk", "[QUARNEL SETTINGS]\nATUO START=2x\n",
                 AppSettings{TemperatureUnit{0}, AutoStart{2}, {}}},
        // Only nine characters are read: "000000001" of "000000001234" is 1.
        FileCase{
            "NineCharacters", "[QUARNEL SETTINGS]\nTFT_CTEMP=000000001234\nTFT_GTEMP=1234567891\n",
            AppSettings{TemperatureUnit{0}, AutoStart{0},
                        TftConfig{.shown = testing::SwitchesOf(
                                      {{&SensorSnapshot::cpuTemperature, 1},
                                       {&SensorSnapshot::gpuTemperature, 123456789 & 0xFF}})}}},
        FileCase{"KeysIgnoreCase", "[Quarnel Settings]\natuo start=1\nTft_Open=1\n",
                 AppSettings{TemperatureUnit{0}, AutoStart{1}, TftConfig{.open = 1}}},
        FileCase{"DuplicateKeyFirstWins", "[QUARNEL SETTINGS]\nTEMPERATURE=1\nTEMPERATURE=0\n",
                 AppSettings{TemperatureUnit{1}, AutoStart{0}, {}}},
        FileCase{"MissingSection", "TEMPERATURE=1\nTFT_OPEN=1\n", AppSettings{}},
        FileCase{"HugeLine",
                 "[QUARNEL SETTINGS]\nTFT_CTEMP=" + std::string(1 << 20, '9') + "\nTFT_TURN=3\n",
                 AppSettings{TemperatureUnit{0}, AutoStart{0},
                             TftConfig{.shown = testing::SwitchesOf(
                                           {{&SensorSnapshot::cpuTemperature, 999999999 & 0xFF}}),
                                       .turn = 3}}},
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
  EXPECT_FALSE(WriteSettingByte(ini_, kKeyTemperature, 0, kDefaultSettings));
}

TEST_F(LoadSettingsTest, ChangeIsWrittenAsDecimalText) {
  Load();
  EXPECT_TRUE(WriteSettingByte(ini_, kKeyTftTurn, 3, kDefaultSettings));
  EXPECT_TRUE(WriteSettingByte(ini_, kKeyTemperature, 0, kDefaultSettings));
  EXPECT_TRUE(WriteSettingByte(ini_, kKeyTftSpeed, 255, kDefaultSettings));
  EXPECT_EQ(ini_.ReadValue(kSettingsSection, kKeyTftTurn), "3");
  EXPECT_EQ(ini_.ReadValue(kSettingsSection, kKeyTftSpeed), "255");
  const LoadResult result = Load();
  EXPECT_EQ(result.settings.temperatureUnit, TemperatureUnit{0});
  EXPECT_EQ(result.settings.tftConfig.turn, 3);
  EXPECT_EQ(result.settings.tftConfig.speed, 255);
  EXPECT_EQ(result.settings.tftConfig.shown[RotationIndex(&SensorSnapshot::cpuTemperature)], 1);
}

// Whatever sits where Setting.ini belongs, the program starts at once with the defaults in
// memory, says which file it refused and why, and never writes over it.
TEST_F(LoadSettingsTest, FileThatCannotBeUsedGivesDefaultsAndIsLeftAlone) {
  std::vector<UnusableFileCase> cases = {
      {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "not a regular file"},
      {"above the size cap",
       [](const std::filesystem::path& p) {
         WriteFile(p, "[QUARNEL SETTINGS]\nTEMPERATURE=0\n");
         std::filesystem::resize_file(p, kMaxReadBytes + 1);
       },
       "too large"},
  };
  for (const UnusableFileCase& row : PlatformUnusableFiles()) cases.push_back(row);
  for (const UnusableFileCase& row : cases) {
    SCOPED_TRACE(row.label);
    std::filesystem::remove_all(path_.parent_path());
    std::filesystem::create_directories(path_.parent_path());
    row.make(path_);
    const auto before = std::filesystem::symlink_status(path_).type();
    const LoadResult result = Load();
    EXPECT_FALSE(result.firstStart);
    EXPECT_EQ(result.settings, kDefaultSettings);
    EXPECT_EQ(result.problem, path_.string() + ": " + row.reason +
                                  "; going on with the defaults and leaving the file as it is");
    EXPECT_TRUE(autoStartCalls_.empty());
    EXPECT_FALSE(WriteSettingByte(ini_, kKeyTftTurn, 2, kDefaultSettings));
    EXPECT_EQ(std::filesystem::symlink_status(path_).type(), before);
    // The thing itself and the writers' lock file beside it: no temporary file, no new file.
    for (const auto& entry : std::filesystem::directory_iterator(path_.parent_path())) {
      EXPECT_TRUE(entry.path() == path_ || entry.path() == WriteLock::LockPathFor(path_))
          << entry.path();
    }
  }
}

// Notepad's "Unicode": UTF-16 LE with its byte-order mark and CR LF line ends. It reads as
// the Windows profile functions read it, and a write keeps it UTF-16 LE, text and all.
TEST_F(LoadSettingsTest, WindowsUnicodeFileReadsAndStaysUtf16) {
  auto utf16 = [](std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  const std::u16string original =
      u"; Gr\u00fc\u00dfe \U0001F600\r\n[QUARNEL SETTINGS]\r\nTEMPERATURE=0\r\nTFT_TURN=2\r\n";
  std::filesystem::create_directories(path_.parent_path());
  WriteFile(path_, utf16(original));
  const LoadResult result = Load();
  EXPECT_EQ(result.problem, "");
  EXPECT_EQ(result.settings, (AppSettings{TemperatureUnit{0}, AutoStart{0}, TftConfig{.turn = 2}}));

  // The first change also writes the keys the file lacked, as the record holds them.
  AppSettings current = result.settings;
  current.tftConfig.turn = 3;
  ASSERT_TRUE(WriteSettingByte(ini_, kKeyTftTurn, 3, current));
  current.tftConfig.open = 1;
  ASSERT_TRUE(WriteSettingByte(ini_, kKeyTftOpen, 1, current));
  EXPECT_EQ(ReadFile(path_),
            utf16(u"; Gr\u00fc\u00dfe \U0001F600\r\n[QUARNEL SETTINGS]\r\nTEMPERATURE=0\r\n"
                  u"TFT_TURN=3\r\nATUO START=0\r\nTFT_CTEMP=0\r\nTFT_CFREQ=0\r\n"
                  u"TFT_CTRPM=0\r\nTFT_CPOWER=0\r\nTFT_GTEMP=0\r\nTFT_GFREQ=0\r\n"
                  u"TFT_GTRPM=0\r\nTFT_GPOWER=0\r\nTFT_OPEN=1\r\nTFT_SPEED=0\r\n"
                  u"TFT_ANIMATION=0\r\n"));
}

// A writer killed between creating its temporary file and renaming it leaves the file behind;
// the next start clears those of processes that are gone, and only those.
TEST_F(LoadSettingsTest, TemporaryFilesOfDeadWritersAreRemovedAtStart) {
  std::filesystem::create_directories(path_.parent_path());
  ChildProcess gone("key writer", testing::PathArgument(path_.parent_path() / "other.ini"));
  ASSERT_EQ(gone.Wait(), 0);
  const std::uint64_t child = gone.id();
  ChildProcess running("sleeper");
  const std::uint64_t live = running.id();
  const std::uint64_t self = testing::ThisProcessId();
  const auto folder = path_.parent_path();
  auto temp = [&](std::uint64_t pid, const char* tail) {
    return folder / (".Setting.ini." + std::to_string(pid) + tail);
  };
  for (const auto& name :
       {temp(child, ".0.tmp"), temp(child, ".3.tmp"), temp(self, ".0.tmp"), temp(live, ".0.tmp"),
        temp(child, ".x.tmp"), folder / ".Other.ini.1.0.tmp"}) {
    WriteFile(name, "partial");
  }
  Load();
  EXPECT_FALSE(std::filesystem::exists(temp(child, ".0.tmp")));
  EXPECT_FALSE(std::filesystem::exists(temp(child, ".3.tmp")));
  EXPECT_TRUE(std::filesystem::exists(temp(self, ".0.tmp")));
  EXPECT_TRUE(std::filesystem::exists(temp(live, ".0.tmp")));
  EXPECT_TRUE(std::filesystem::exists(temp(child, ".x.tmp")));
  EXPECT_TRUE(std::filesystem::exists(folder / ".Other.ini.1.0.tmp"));
}

// The README's way to start over is deleting the file; a change made in the still-running
// window then puts the whole record back, not just the one key (every other key would read
// as 0 at the next start: all values off, in Fahrenheit).
TEST_F(LoadSettingsTest, ChangeAfterTheFileWasDeletedWritesTheWholeRecord) {
  Load();
  AppSettings current = kDefaultSettings;
  current.tftConfig.shown[RotationIndex(&SensorSnapshot::gpuPower)] = 0;
  current.tftConfig.speed = 2;
  ASSERT_TRUE(std::filesystem::remove(path_));
  current.tftConfig.turn = 2;
  ASSERT_TRUE(WriteSettingByte(ini_, kKeyTftTurn, 2, current));
  EXPECT_EQ(Load().settings, current);
  std::string expected = kFirstStartFile;
  for (auto [from, to] : {std::pair{"TFT_GPOWER=1", "TFT_GPOWER=0"},
                          {"TFT_SPEED=0", "TFT_SPEED=2"},
                          {"TFT_TURN=0", "TFT_TURN=2"}}) {
    expected.replace(expected.find(from), std::string_view(from).size(), to);
  }
  EXPECT_EQ(ReadFile(path_), expected);
}

// Two programs changing different keys at the same moment: under the writers' lock neither
// read-modify-write undoes the other, so every key of both ends up in the file.
TEST_F(LoadSettingsTest, ConcurrentWritersNeverLoseAKey) {
  Load();
  constexpr int kKeysEach = 40;
  ChildProcess child("key writer", testing::PathArgument(path_));
  // Once the other program's first key is in, both write at once.
  ASSERT_TRUE(WaitFor([&] { return !ini_.ReadValue(kSettingsSection, "B0").empty(); }));
  for (int i = 0; i < kKeysEach; ++i) {
    ini_.WriteValue(kSettingsSection, "A" + std::to_string(i), "1");
  }
  ASSERT_EQ(child.Wait(), 0);
  const std::string text = ReadFile(path_);
  for (char who : {'A', 'B'}) {
    for (int i = 0; i < kKeysEach; ++i) {
      const std::string key = std::string(1, who) + std::to_string(i);
      EXPECT_TRUE(FindIniValue(text, kSettingsSection, key).has_value()) << key;
    }
  }
  EXPECT_EQ(Load().settings, kDefaultSettings);
}

// A writer that holds the lock for good (hung, stopped in a debugger) costs the next writer
// a bounded wait and a refusal that says so, never a hang.
TEST(WriteLock, HeldTooLongIsRefusedWithAReason) {
  TempFolder folder;
  const auto path = folder.path() / "Setting.ini";
  std::string problem;
  const WriteLock holder = WriteLock::Acquire(path, problem);
  ASSERT_TRUE(holder.ok());
  const WriteLock late = WriteLock::Acquire(path, problem, std::chrono::milliseconds(30));
  EXPECT_FALSE(late.ok());
  EXPECT_EQ(problem, path.string() + ": another program kept it locked for writing; not saved");
}

// The lock is the other program's as well: while it holds it, a write here waits and is
// refused; once that program is gone (killed, so it never let go itself), the lock is free.
TEST(WriteLock, HeldByAnotherProgramUntilItEnds) {
  TempFolder folder;
  const auto path = folder.path() / "Setting.ini";
  ChildProcess holder("lock holder", testing::PathArgument(path));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder.path() / "Setting.ini.held"); }));
  std::string problem;
  EXPECT_FALSE(WriteLock::Acquire(path, problem, std::chrono::milliseconds(30)).ok());
  EXPECT_EQ(problem, path.string() + ": another program kept it locked for writing; not saved");
  holder.Kill();
  problem.clear();
  EXPECT_TRUE(WriteLock::Acquire(path, problem, std::chrono::milliseconds(30)).ok()) << problem;
}

}  // namespace
}  // namespace quarnel
