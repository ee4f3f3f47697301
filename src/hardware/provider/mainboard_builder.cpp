// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cctype>

#include "device_builders.h"
#include "sdk_abi.h"
#include "sensor_reads.h"
#include "sysfs_file.h"
#include "value_parser.h"

namespace quarnel::provider {
namespace fs = std::filesystem;
namespace {

// Super I/O chips and the laptop and vendor drivers that report the board's fan headers;
// other chips with fans (USB fan controllers) come after them.
bool IsBoardFanChip(const std::string& name) {
  static constexpr const char* kPrefixes[] = {
      "nct6",     "nct7",     "it8", "f71",      "w83",           "asus",        "atk0110",
      "dell_smm", "thinkpad", "hp",  "applesmc", "system76_acpi", "gigabyte_wmi"};
  // A prefix match, so any chip whose name begins with one of these counts.
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; });
}

// A GPU's own fan is never the processor's.
bool IsGpuChip(const HwmonChip& chip) {
  static constexpr const char* kGpuDrivers[] = {"amdgpu", "radeon", "nouveau", "i915", "xe"};
  // Exact names, unlike the prefixes of the board chips.
  return std::any_of(std::begin(kGpuDrivers), std::end(kGpuDrivers),
                     [&chip](const char* driver) { return chip.name == driver; });
}

// Taken by value so it can be lowercased; "CPU_FAN" and "Processor Fan" both match.
bool NamesProcessorFan(std::string label) {
  std::transform(label.begin(), label.end(), label.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return label.find("cpu") != std::string::npos || label.find("processor") != std::string::npos;
}

struct FanChoice {
  const HwmonChip* chip = nullptr;
  HwmonChannel channel;
};

std::string DmiText(const fs::path& root, const char* field) {
  const auto text = ReadTextOnce(root / "sys/class/dmi/id" / field, 256);
  // A placeholder text counts as missing.
  if (!text || IsPlaceholder(*text)) return {};
  return std::string(Trim(*text));
}

std::string BoardName(const fs::path& root) {
  const std::string vendor = DmiText(root, "board_vendor");
  const std::string board = DmiText(root, "board_name");
  // With one part missing the other is returned alone, or an empty name when both are.
  if (vendor.empty() || board.empty()) return vendor + board;
  return vendor + " " + board;
}

}  // namespace

Device BuildMainboard(BuildContext& context) {
  Device device;
  device.deviceClass = sdk::kClassMainboard;
  device.name = BoardName(context.Root());

  // Board chips first, then other chips without GPUs; find_if below takes the first match, so this
  // order sets the priority of each fallback.
  std::vector<const HwmonChip*> chips;
  for (const HwmonChip& chip : context.Chips()) {
    if (IsBoardFanChip(chip.name)) chips.push_back(&chip);
  }
  for (const HwmonChip& chip : context.Chips()) {
    if (!IsBoardFanChip(chip.name) && !IsGpuChip(chip)) chips.push_back(&chip);
  }
  // Read once here, closed again: only the fans of the chosen chip stay open.
  std::vector<std::pair<FanChoice, std::optional<double>>> fans;
  for (const HwmonChip* chip : chips) {
    for (HwmonChannel& channel : HwmonChannelList(*chip, "fan")) {
      // Every fan is read once now; a failed or implausible reading keeps its entry with no value.
      auto rpm = ReadScaledOnce(channel.input, 1.0);
      if (rpm && !IsPlausible(sdk::kSensorFan, *rpm)) rpm.reset();
      fans.push_back({{chip, std::move(channel)}, rpm});
    }
  }
  // The fan labelled for the processor, else the first one spinning, else the first one
  // that reads at all (a stopped fan shows 0).
  const int cls = sdk::kClassMainboard;
  const int fan = sdk::kSensorFan;
  // Three tiers, each only when the one before found nothing.
  auto primary = std::find_if(fans.begin(), fans.end(), [](const auto& entry) {
    return entry.second && NamesProcessorFan(entry.first.channel.label);
  });
  if (primary == fans.end()) {
    primary = std::find_if(fans.begin(), fans.end(),
                           [](const auto& entry) { return entry.second && *entry.second > 0.0; });
    if (primary != fans.end()) {
      context.AddNote(cls, fan,
                      "no fan labelled for the processor; the first spinning fan is shown");
    }
  }
  if (primary == fans.end()) {
    primary = std::find_if(fans.begin(), fans.end(),
                           [](const auto& entry) { return entry.second.has_value(); });
    if (primary != fans.end()) {
      context.AddNote(cls, fan, "no fan is spinning; the first fan is shown");
    }
  }
  if (primary == fans.end()) {
    context.AddNote(cls, fan,
                    fans.empty() ? "no fan on a board, laptop or USB fan controller"
                                 : "no fan reads a plausible speed");
    // The device is still returned, without sensors, so it can still name the board.
    return device;
  }
  const FanChoice chosen = primary->first;
  const auto add = [&device](const FanChoice& choice) {
    std::string label = choice.channel.label;
    // An unlabelled fan is named by its number, e.g. "Fan 2".
    if (label.empty()) label = "Fan " + std::to_string(choice.channel.channel);
    AddSensor(device, sdk::kSensorFan, label, ScaledFileRead(choice.channel.input, 1.0),
              DescribeChannel(*choice.chip, choice.channel));
  };
  // The chosen fan is added first, so it is the device's first fan sensor.
  add(chosen);
  for (const auto& [choice, rpm] : fans) {
    // Only the other fans of the chosen chip follow, including those that did not read now; fans
    // of other chips are not added.
    if (choice.chip == chosen.chip && choice.channel.input != chosen.channel.input) add(choice);
  }
  return device;
}

}  // namespace quarnel::provider
