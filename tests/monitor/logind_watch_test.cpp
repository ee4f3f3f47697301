// SPDX-License-Identifier: GPL-3.0-or-later
// What the display does for each of logind's words: dark through a sleep, dark while the
// session is locked only when asked, back when both are over, and the sleep lock held
// exactly while the display is lit or about to go dark.
#include "monitor/logind_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_logind.h"

namespace quarnel {
namespace {

using E = LogindEvent;

struct Case {
  const char* name;
  bool blankWhenLocked;
  bool lockedAtStart;
  std::vector<LogindEvent> events;
  int darkened;
  int resumed;
  bool dark;
  std::size_t locksTaken;
  std::size_t locksHeld;
};

const Case kCases[] = {
    {"sleep and wake", false, false, {E::kGoingToSleep, E::kWoke}, 1, 1, false, 2, 1},
    {"asleep", false, false, {E::kGoingToSleep}, 1, 0, true, 1, 0},
    // The second wake comes before logind answered the first one's question: one answer
    // serves both.
    {"two sleeps",
     false,
     false,
     {E::kGoingToSleep, E::kWoke, E::kGoingToSleep, E::kWoke},
     2,
     2,
     false,
     2,
     1},
    {"locked without the option", false, false, {E::kLocked, E::kUnlocked}, 0, 0, false, 1, 1},
    {"locked with the option", true, false, {E::kLocked}, 1, 0, true, 1, 1},
    {"locked and unlocked", true, false, {E::kLocked, E::kUnlocked}, 1, 1, false, 1, 1},
    {"locked twice (hint and signal)",
     true,
     false,
     {E::kLocked, E::kLocked, E::kUnlocked},
     1,
     1,
     false,
     1,
     1},
    {"woken while locked stays dark",
     true,
     false,
     {E::kLocked, E::kGoingToSleep, E::kWoke},
     1,
     0,
     true,
     2,
     1},
    {"unlocked after the wake",
     true,
     false,
     {E::kLocked, E::kGoingToSleep, E::kWoke, E::kUnlocked},
     1,
     1,
     false,
     2,
     1},
    {"locked while asleep",
     true,
     false,
     {E::kGoingToSleep, E::kLocked, E::kWoke},
     1,
     0,
     true,
     2,
     1},
    {"locked at start", true, true, {}, 1, 0, true, 1, 1},
    {"locked at start, unlocked", true, true, {E::kUnlocked}, 1, 1, false, 1, 1},
    {"locked at start without the option", false, true, {}, 0, 0, false, 1, 1},
    // The old lock died with the old logind: a new one is asked for, unless asleep.
    {"logind restarted", false, false, {E::kLogindStarted}, 0, 0, false, 2, 1},
    {"logind restarted while asleep",
     false,
     false,
     {E::kGoingToSleep, E::kLogindStarted, E::kWoke},
     1,
     1,
     false,
     2,
     1},
};

TEST(LogindWatch, EachSequenceDarkensAndResumesAsOftenAsItShould) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto made = std::make_unique<test::ScriptedLogind>();
    test::ScriptedLogind& logind = *made;
    logind.locked = c.lockedAtStart;
    int darkened = 0;
    int resumed = 0;
    std::vector<std::string> log;
    LogindWatch watch(std::move(made), c.blankWhenLocked, {[&] { ++darkened; }, [&] { ++resumed; }},
                      [&](const std::string& line) { log.push_back(line); });
    watch.Start();
    for (const LogindEvent event : c.events) logind.Push(event);
    watch.Read();
    EXPECT_EQ(darkened, c.darkened);
    EXPECT_EQ(resumed, c.resumed);
    EXPECT_EQ(watch.Dark(), c.dark);
    EXPECT_EQ(logind.LocksTaken(), c.locksTaken);
    EXPECT_EQ(logind.LocksHeld(), c.locksHeld);
    EXPECT_EQ(watch.HoldsSleepLock(), c.locksHeld == 1);

    // The end lets the machine sleep, and what logind says afterwards changes nothing.
    watch.Stop();
    EXPECT_EQ(logind.LocksHeld(), 0u);
    logind.Push(E::kGoingToSleep);
    logind.Push(E::kWoke);
    watch.Read();
    EXPECT_EQ(darkened, c.darkened);
    EXPECT_EQ(resumed, c.resumed);
    EXPECT_EQ(logind.LocksTaken(), c.locksTaken);
  }
}

// BLANK_WHEN_LOCKED turned on and off in the settings file while the session is locked.
TEST(LogindWatch, TheOptionChangedWhileLockedDarkensAndResumesAtOnce) {
  auto made = std::make_unique<test::ScriptedLogind>();
  test::ScriptedLogind& logind = *made;
  int darkened = 0;
  int resumed = 0;
  LogindWatch watch(std::move(made), false, {[&] { ++darkened; }, [&] { ++resumed; }},
                    [](const std::string&) {});
  watch.Start();
  logind.Push(E::kLocked);
  watch.Read();
  EXPECT_EQ(darkened, 0);
  watch.SetBlankWhenLocked(true);
  EXPECT_EQ(darkened, 1);
  EXPECT_TRUE(watch.Dark());
  watch.SetBlankWhenLocked(true);
  EXPECT_EQ(darkened, 1);
  watch.SetBlankWhenLocked(false);
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(watch.Dark());
}

// A lock logind refuses is told; the display still goes dark at the sleep signal (which may
// come too late to be seen), and the lock is asked for again on wake.
TEST(LogindWatch, ARefusedSleepLockIsToldAndAskedForAgainOnWake) {
  auto made = std::make_unique<test::ScriptedLogind>();
  test::ScriptedLogind& logind = *made;
  logind.refuseLock = true;
  int darkened = 0;
  std::vector<std::string> log;
  LogindWatch watch(std::move(made), false, {[&] { ++darkened; }, [] {}},
                    [&](const std::string& line) { log.push_back(line); });
  watch.Start();
  EXPECT_FALSE(watch.HoldsSleepLock());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("refused"), std::string::npos) << log[0];
  logind.Push(E::kGoingToSleep);
  logind.refuseLock = false;
  logind.Push(E::kWoke);
  watch.Read();
  EXPECT_EQ(darkened, 1);
  EXPECT_TRUE(watch.HoldsSleepLock());
  EXPECT_EQ(logind.LocksHeld(), 1u);
}

// A logind that never answers costs nothing: streaming starts, the events it does send are
// followed, the lock is simply not held, and a wake asks no second question over the first.
TEST(LogindWatch, ALogindThatNeverAnswersHoldsNothingBack) {
  auto made = std::make_unique<test::ScriptedLogind>();
  test::ScriptedLogind& logind = *made;
  logind.silent = true;
  logind.locked.reset();
  int darkened = 0;
  int resumed = 0;
  LogindWatch watch(std::move(made), true, {[&] { ++darkened; }, [&] { ++resumed; }},
                    [](const std::string&) {});
  watch.Start();
  EXPECT_FALSE(watch.HoldsSleepLock());
  EXPECT_FALSE(watch.Dark());
  EXPECT_EQ(darkened, 0);
  logind.Push(E::kGoingToSleep);
  logind.Push(E::kWoke);
  watch.Read();
  EXPECT_EQ(darkened, 1);
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(logind.Asked(), 1u) << "the unanswered question is not asked again and again";
  // logind comes back and answers.
  logind.silent = false;
  logind.Push(E::kLogindStarted);
  watch.Read();
  EXPECT_TRUE(watch.HoldsSleepLock());
  EXPECT_EQ(logind.LocksHeld(), 1u);
}

}  // namespace
}  // namespace quarnel
