// SPDX-License-Identifier: GPL-3.0-or-later
// hwmon chips, found by the name file and channel labels rather than by hwmonN number,
// which changes from boot to boot.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarnel::provider {

struct HwmonChip {
  std::filesystem::path dir;  // resolved, so the order does not depend on hwmonN
  std::string name;
};

// Every chip under <root>/sys/class/hwmon, ordered by the device path behind it.
std::vector<HwmonChip> ListHwmonChips(const std::filesystem::path& root);
// The chips of one device (a GPU's <pci device>/hwmon/hwmonN).
std::vector<HwmonChip> ListHwmonChipsOf(const std::filesystem::path& deviceDir);

// Channel numbers N of the files <kind>N_input, ascending ("temp", "fan", ...).
std::vector<int> HwmonChannels(const HwmonChip& chip, const std::string& kind);
// The trimmed text of <kind>N_label, or empty.
std::string HwmonLabel(const HwmonChip& chip, const std::string& kind, int channel);
std::filesystem::path HwmonInput(const HwmonChip& chip, const std::string& kind, int channel);
// The input of the channel whose label is exactly label.
std::optional<std::filesystem::path> HwmonInputByLabel(const HwmonChip& chip,
                                                       const std::string& kind,
                                                       const std::string& label);

struct HwmonChannel {
  int channel = 0;
  std::string label;  // empty when the channel has none
  std::filesystem::path input;
};
// The channels of one kind with their labels, ascending.
std::vector<HwmonChannel> HwmonChannelList(const HwmonChip& chip, const std::string& kind);
// "chip "label" file" (or the file stem in place of a missing label), for --sensors.
std::string DescribeChannel(const HwmonChip& chip, const HwmonChannel& channel);

// Sorted entries of a folder; empty when it cannot be listed.
std::vector<std::filesystem::path> ListFolder(const std::filesystem::path& dir);

}  // namespace quarnel::provider
