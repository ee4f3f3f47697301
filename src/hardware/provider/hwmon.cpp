// SPDX-License-Identifier: GPL-3.0-or-later
#include "hwmon.h"

#include <algorithm>

#include "sysfs_file.h"
#include "value_parser.h"

namespace quarnel::provider {
namespace fs = std::filesystem;

// Uses the error_code overloads so an unreadable or vanished folder gives an empty list instead of
// throwing; the sort makes the result independent of the order the directory returns.
std::vector<fs::path> ListFolder(const fs::path& dir) {
  std::vector<fs::path> entries;
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) return entries;
  // increment(error) stops at the first failing step and keeps the entries gathered so far.
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

namespace {

std::vector<HwmonChip> ChipsIn(const fs::path& dir) {
  std::vector<HwmonChip> chips;
  for (const fs::path& entry : ListFolder(dir)) {
    // rfind at position 0 is a prefix test: only entries named hwmon... are considered.
    if (entry.filename().string().rfind("hwmon", 0) != 0) continue;
    std::error_code error;
    // canonical follows the hwmonN link to the device folder behind it, and a link that cannot be
    // resolved is skipped.
    fs::path resolved = fs::canonical(entry, error);
    if (error) continue;
    // A chip whose name file cannot be read (at most 256 bytes) is left out.
    const auto name = ReadTextOnce(resolved / "name", 256);
    if (!name) continue;
    chips.push_back({std::move(resolved), std::string(Trim(*name))});
  }
  // Sorting by the resolved path orders chips by device, not by hwmonN; sort puts entries that
  // resolve to the same folder next to each other, so unique drops the repeats.
  std::sort(chips.begin(), chips.end(),
            [](const HwmonChip& a, const HwmonChip& b) { return a.dir < b.dir; });
  chips.erase(std::unique(chips.begin(), chips.end(),
                          [](const HwmonChip& a, const HwmonChip& b) { return a.dir == b.dir; }),
              chips.end());
  return chips;
}

}  // namespace

std::vector<HwmonChip> ListHwmonChips(const fs::path& root) {
  return ChipsIn(root / "sys/class/hwmon");
}

std::vector<HwmonChip> ListHwmonChipsOf(const fs::path& deviceDir) {
  return ChipsIn(deviceDir / "hwmon");
}

std::vector<int> HwmonChannels(const HwmonChip& chip, const std::string& kind) {
  std::vector<int> channels;
  for (const fs::path& entry : ListFolder(chip.dir)) {
    const std::string file = entry.filename().string();
    const std::string suffix = "_input";
    // A file qualifies only when it starts with kind, ends with "_input" and has at least one
    // character between them; for kind "temp", "temp12_input" has size 12 > 4 + 6 and the middle
    // "12".
    if (file.size() <= kind.size() + suffix.size() || file.rfind(kind, 0) != 0 ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const auto number = ParseInteger(
        std::string_view(file).substr(kind.size(), file.size() - kind.size() - suffix.size()));
    // A middle that does not parse, or lies outside 0 to 999, drops that file.
    if (number && *number >= 0 && *number < 1000) channels.push_back(static_cast<int>(*number));
  }
  // Numeric sort, so channel 10 follows channel 2 although ListFolder sorted the names as text.
  std::sort(channels.begin(), channels.end());
  return channels;
}

std::string HwmonLabel(const HwmonChip& chip, const std::string& kind, int channel) {
  // A missing or unreadable label file gives an empty string, which the callers treat as no label.
  const auto text = ReadTextOnce(chip.dir / (kind + std::to_string(channel) + "_label"), 256);
  return text ? std::string(Trim(*text)) : std::string();
}

fs::path HwmonInput(const HwmonChip& chip, const std::string& kind, int channel) {
  // Only builds the path; whether the file exists is not checked.
  return chip.dir / (kind + std::to_string(channel) + "_input");
}

std::vector<HwmonChannel> HwmonChannelList(const HwmonChip& chip, const std::string& kind) {
  std::vector<HwmonChannel> channels;
  for (const int channel : HwmonChannels(chip, kind)) {
    channels.push_back({channel, HwmonLabel(chip, kind, channel), HwmonInput(chip, kind, channel)});
  }
  return channels;
}

std::string DescribeChannel(const HwmonChip& chip, const HwmonChannel& channel) {
  const std::string stem = channel.input.filename().string();
  // Without a label the stem before the first '_' is used ("fan2_input" gives "fan2"); a label is
  // shown in quotes.
  const std::string label =
      channel.label.empty() ? stem.substr(0, stem.find('_')) : "\"" + channel.label + "\"";
  return chip.name + " " + label + " " + channel.input.string();
}

std::optional<fs::path> HwmonInputByLabel(const HwmonChip& chip, const std::string& kind,
                                          const std::string& label) {
  for (const int channel : HwmonChannels(chip, kind)) {
    // Exact, case-sensitive comparison with the trimmed label, first channel in ascending order
    // wins; an empty label matches the first channel that has no label file.
    if (HwmonLabel(chip, kind, channel) == label) return HwmonInput(chip, kind, channel);
  }
  return std::nullopt;
}

}  // namespace quarnel::provider
