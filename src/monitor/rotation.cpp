// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/rotation.h"

#include <algorithm>

namespace quarnel {

// Each rotation metric's shown switch lands on that metric's own slot, and every animation slot
// takes the one animation switch; a slot named by neither stays 0 from the value-initialised
// array.
SlotFlags DeriveSlotFlags(const TftConfig& config) {
  SlotFlags flags{};
  for (std::size_t index = 0; index < kRotationMetricCount; ++index) {
    flags[static_cast<std::size_t>(kRotationMetrics[index]->slot)] = config.shown[index];
  }
  for (const int slot : kAnimationSlots) flags[static_cast<std::size_t>(slot)] = config.animation;
  return flags;
}

bool AllSlotsOff(const SlotFlags& flags) {
  // Only a flag of exactly 0 counts as off, so a record whose only non-zero flag is 2 returns
  // false here and then rotates silently.
  return std::all_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f == 0; });
}

SlotFlags PresentSlotFlags(const SlotFlags& flags, const SlotPresence& present) {
  // Works on a copy: the caller's flags keep the user's choice, so a slot comes back as soon as
  // its presence does.
  SlotFlags result = flags;
  for (std::size_t slot = 0; slot < result.size(); ++slot) {
    if (!present[slot]) result[slot] = 0;
  }
  return result;
}

namespace {

// The caller increments the tick before asking, so speed 0 is due on tick 5 (ticks 1 to 4 wait)
// and speed 1 on tick 3.
bool IsDue(std::int32_t tick, std::uint8_t speed) {
  switch (speed) {
    case 0: return tick >= 5;
    case 1: return tick >= 3;
    case 2: return true;
    default: return false;
  }
}

}  // namespace

RotationStep NextRotationStep(RotationState& state, std::uint8_t speed, bool allOff,
                              const SlotFlags& flags) {
  // With an unknown speed the counter keeps counting; saturate instead of overflowing
  // after years of uptime.
  if (state.tick < INT32_MAX) ++state.tick;
  if (!IsDue(state.tick, speed)) return {};
  state.tick = 0;
  if (allOff) return {RotationStep::Kind::kAllOff, -1};

  RotationStep step{RotationStep::Kind::kSilent, -1};
  // The search runs only from nextSlot to the end. Example: with only slots 1 and 3 on and more
  // slots after 3, due steps send 1, then 3, then find nothing from 4 on (a silent step) and
  // restart at 0.
  for (int slot = state.nextSlot; slot < kRotationSlotCount; ++slot) {
    if (flags[static_cast<std::size_t>(slot)] == 1) {
      step = {RotationStep::Kind::kSlot, slot};
      state.nextSlot = static_cast<std::uint8_t>(slot + 1);
      break;
    }
  }
  // Wrapping right after the last slot was sent lets the next due step start at 0 instead of
  // spending a silent step.
  if (step.kind == RotationStep::Kind::kSilent || state.nextSlot > kRotationSlotCount - 1) {
    state.nextSlot = 0;
  }
  return step;
}

}  // namespace quarnel
