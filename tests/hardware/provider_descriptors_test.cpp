// SPDX-License-Identifier: GPL-3.0-or-later
// The provider keeps open only the files of the sensors it exposes: a machine with
// thousands of fan chips must not cost a descriptor per fan (a daemon under ulimit -n 1024
// would lose its signalfd).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "machine.h"
#include "sdk_abi.h"
#include "sensors_dump.h"

namespace quarnel::test {
namespace {
namespace fs = std::filesystem;

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(ProviderDescriptorsTest, StayBoundedWithThousandsOfFanChips) {
  std::string pattern = (fs::temp_directory_path() / "quarnel-chips-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  constexpr int kChips = 2000;
  std::vector<DumpChip> chips;
  chips.push_back({"k10temp", "pci", "00c3", {{"temp", 1, "Tctl", 45000}}});
  for (int chip = 0; chip < kChips; ++chip) {
    char address[8];
    std::snprintf(address, sizeof address, "%04x", chip);
    // The first board spins no fan; each later one has three spinning.
    const long long rpm = chip == 0 ? 0 : 900 + chip;
    chips.push_back({"nct6798",
                     "isa",
                     address,
                     {{"fan", 1, "", rpm}, {"fan", 2, "", rpm}, {"fan", 3, "", rpm}}});
  }
  WriteFixtureTree(chips, root);

  const std::size_t before = OpenDescriptors();
  {
    provider::Machine machine(root);
    machine.Refresh();
    for (int device = 0; device < machine.DeviceCount(); ++device) {
      for (int sensor = 0; sensor < machine.SensorCount(device, sdk::kSensorAll); ++sensor) {
        machine.Reading(device, sensor, sdk::kSensorAll);
      }
    }
    // The fans of one chip, the chosen one: the second, whose fans spin.
    for (int device = 0; device < machine.DeviceCount(); ++device) {
      if (machine.DeviceAt(device)->deviceClass != sdk::kClassMainboard) continue;
      EXPECT_EQ(machine.SensorCount(device, sdk::kSensorFan), 3);
      EXPECT_EQ(machine.Reading(device, 0, sdk::kSensorFan), 901.0);
    }
    const std::size_t held = OpenDescriptors() - before;
    RecordProperty("descriptors", static_cast<int>(held));
    EXPECT_LE(held, 16u) << "descriptors held for " << kChips << " fan chips";
  }
  EXPECT_EQ(OpenDescriptors(), before) << "every descriptor is closed with the machine";
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
}  // namespace quarnel::test
