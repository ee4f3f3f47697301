// SPDX-License-Identifier: GPL-3.0-or-later
// The rotation order and pace, cycle by cycle, for the record shapes users actually save.
#include "monitor/rotation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/metric_values.h"

namespace quarnel {
namespace {

// One character per cycle: '.' not due, 'o' all-off frame, '-' a silent due step, digit the
// slot sent.
std::string Rotate(const TftConfig& config, int cycles, RotationState state = {}) {
  const SlotFlags flags = DeriveSlotFlags(config);
  std::string out;
  for (int i = 0; i < cycles; ++i) {
    const RotationStep step = NextRotationStep(state, config.speed, AllSlotsOff(flags), flags);
    switch (step.kind) {
      case RotationStep::Kind::kNotDue: out += '.'; break;
      case RotationStep::Kind::kAllOff: out += 'o'; break;
      case RotationStep::Kind::kSilent: out += '-'; break;
      case RotationStep::Kind::kSlot: out += static_cast<char>('0' + step.slot); break;
    }
  }
  return out;
}

using testing::SwitchOf;

// A record with the values of `fields` switched to `value` at `speed`, everything else off.
TftConfig Only(std::initializer_list<SnapshotValue> fields, std::uint8_t speed,
               std::uint8_t value = 1) {
  TftConfig config = testing::SwitchesOn(fields, value);
  config.speed = speed;
  return config;
}

TftConfig WithAnimation(std::uint8_t speed) {
  TftConfig config = Only({}, speed);
  config.animation = 1;
  return config;
}

constexpr SnapshotValue kCpuTemperature = &SensorSnapshot::cpuTemperature;
constexpr SnapshotValue kCpuClock = &SensorSnapshot::cpuClock;
constexpr SnapshotValue kCpuPower = &SensorSnapshot::cpuPower;
constexpr SnapshotValue kGpuTemperature = &SensorSnapshot::gpuTemperature;
constexpr SnapshotValue kGpuFan = &SensorSnapshot::gpuFan;

struct RotationCase {
  const char* name;
  TftConfig config;
  int cycles;
  const char* expected;
};

TEST(RotationTest, OrderAndPace) {
  const TftConfig everything = {
      .shown = AllSwitches(1), .open = 1, .speed = 2, .animation = 1, .turn = 0};
  const RotationCase cases[] = {
      {"all off sends the all-off frame", Only({}, 2), 3, "ooo"},
      {"all off at speed 0", Only({}, 0), 10, "....o....o"},
      {"animation alternates its two slots", WithAnimation(2), 4, "4949"},
      {"a round ending below slot 9 has a silent step", Only({kCpuTemperature, kGpuTemperature}, 2),
       6, "05-05-"},
      {"speed 0 is every fifth cycle", Only({kCpuTemperature, kCpuClock}, 0), 15,
       "....0....1....-"},
      {"speed 1 is every third cycle", Only({kCpuClock}, 1), 9, "..1..-..1"},
      {"speed 3 never sends", Only({kCpuTemperature}, 3), 8, "........"},
      {"speed 3 never sends the all-off frame either", Only({}, 3), 4, "...."},
      {"every slot in order", everything, 11, "01234567890"},
      {"a flag of 2 takes no part and is not all-off", Only({kCpuPower}, 2, 2), 3, "---"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rotate(c.config, c.cycles), c.expected) << c.name;
  }
}

TEST(RotationTest, ChangingTheRecordMidRoundKeepsTheIndex) {
  RotationState state;
  TftConfig config = Only({kCpuTemperature, kCpuClock, kGpuTemperature}, 2);
  SlotFlags flags = DeriveSlotFlags(config);
  EXPECT_EQ(NextRotationStep(state, 2, false, flags).slot, 0);
  EXPECT_EQ(NextRotationStep(state, 2, false, flags).slot, 1);
  // The user switches the CPU clock off and the GPU fan on: the search goes on from slot 2.
  SwitchOf(config, kCpuClock) = 0;
  SwitchOf(config, kGpuFan) = 1;
  flags = DeriveSlotFlags(config);
  EXPECT_EQ(NextRotationStep(state, 2, false, flags).slot, 5);
  EXPECT_EQ(NextRotationStep(state, 2, false, flags).slot, 7);
  EXPECT_EQ(NextRotationStep(state, 2, false, flags).kind, RotationStep::Kind::kSilent);
  EXPECT_EQ(NextRotationStep(state, 2, false, flags).slot, 0);
}

TEST(RotationTest, AbsentValuesArePassedOverLikeSwitchedOffSlots) {
  constexpr bool kHas = true;
  constexpr bool kNone = false;
  const SlotPresence noCpuFan = {kHas, kHas, kNone, kHas, kHas, kHas, kHas, kHas, kHas, kHas};
  const SlotPresence noValues = {kNone, kNone, kNone, kNone, kHas,
                                 kNone, kNone, kNone, kNone, kHas};
  const SlotFlags fanAndTemps = {1, 0, 1, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(PresentSlotFlags(fanAndTemps, noCpuFan), (SlotFlags{1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  // Nothing left to send: all off. The animation needs no sensor; a flag of 2 stays 2.
  EXPECT_TRUE(AllSlotsOff(PresentSlotFlags(fanAndTemps, noValues)));
  EXPECT_EQ(PresentSlotFlags({0, 0, 0, 0, 1, 2, 0, 0, 0, 1}, noCpuFan),
            (SlotFlags{0, 0, 0, 0, 1, 2, 0, 0, 0, 1}));
}

TEST(RotationTest, SlotFlagsFollowTheRecord) {
  // Slots 4 and 9 both follow `animation`; `open` plays no part; values are kept as stored.
  const TftConfig config = {
      .shown = {1, 0, 1, 0, 0, 1, 0, 2}, .open = 1, .speed = 0, .animation = 1, .turn = 0};
  const SlotFlags expected = {1, 0, 1, 0, 1, 0, 1, 0, 2, 1};
  EXPECT_EQ(DeriveSlotFlags(config), expected);
}

}  // namespace
}  // namespace quarnel
