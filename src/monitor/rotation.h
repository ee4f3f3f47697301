// SPDX-License-Identifier: GPL-3.0-or-later
// The serial display's rotation: which slots take part and which one is due next. Pure, so
// the order, pace and silent steps can be checked without a thread or a device.
#pragma once

#include <array>
#include <cstdint>

#include "catalog/display_metrics.h"
#include "settings/app_settings.h"

namespace quarnel {

// One flag per slot: a value's switch (kDisplayMetrics) or the animation's (kAnimationSlots).
using SlotFlags = std::array<std::uint8_t, kRotationSlotCount>;

SlotFlags DeriveSlotFlags(const TftConfig& config);

// Every slot flag is 0. A flag of 2 never takes part in the rotation but still counts as on
// here, so such a record sends nothing rather than the all-off frame.
bool AllSlotsOff(const SlotFlags& flags);

// Whether each slot has something to send: a value slot while a sensor gives its value, an
// animation slot always.
using SlotPresence = std::array<bool, kRotationSlotCount>;

// The flags with every slot that has nothing to send switched off, so the rotation passes
// over a value no sensor gives as if the user had switched it off (and AllSlotsOff of the
// result sends the all-off frame when nothing is left); the slot takes part again as soon
// as its value comes back.
SlotFlags PresentSlotFlags(const SlotFlags& flags, const SlotPresence& present);

struct RotationState {
  std::int32_t tick = 0;      // cycles since the last due step
  std::uint8_t nextSlot = 0;  // where the next search starts
};

struct RotationStep {
  enum class Kind { kNotDue, kAllOff, kSlot, kSilent };
  Kind kind = Kind::kNotDue;
  int slot = -1;  // kSlot only
};

// One cycle's step. Speed 0 is due every 5th cycle, 1 every 3rd, 2 every cycle, any other
// speed never. A due step sends the all-off frame when every flag is off, else the first slot
// from `nextSlot` up whose flag is exactly 1; a search that runs past the last slot sends nothing
// and the next due step starts again at slot 0.
RotationStep NextRotationStep(RotationState& state, std::uint8_t speed, bool allOff,
                              const SlotFlags& flags);

}  // namespace quarnel
