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

// Super I/O chips and the vendor drivers that report the board's fan headers.
bool IsBoardFanChip(const std::string& name) {
  static constexpr const char* kPrefixes[] = {"nct6",     "nct7",
                                              "it8",      "f71",
                                              "w83",      "asus_wmi_sensors",
                                              "asusec",   "dell_smm",
                                              "thinkpad", "hp_wmi_sensors",
                                              "applesmc"};
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; });
}

bool NamesProcessorFan(std::string label) {
  std::transform(label.begin(), label.end(), label.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return label.find("cpu") != std::string::npos || label.find("processor") != std::string::npos;
}

std::string DmiText(const fs::path& root, const char* field) {
  const auto text = ReadTextOnce(root / "sys/class/dmi/id" / field, 256);
  if (!text || IsPlaceholder(*text)) return {};
  return std::string(Trim(*text));
}

std::string BoardName(const fs::path& root) {
  const std::string vendor = DmiText(root, "board_vendor");
  const std::string board = DmiText(root, "board_name");
  if (vendor.empty() || board.empty()) return vendor + board;
  return vendor + " " + board;
}

}  // namespace

Device BuildMainboard(BuildContext& context) {
  Device device;
  device.deviceClass = sdk::kClassMainboard;
  device.name = BoardName(context.Root());

  struct Fan {
    std::string label;
    SensorRead read;
  };
  std::vector<Fan> fans;
  for (const HwmonChip& chip : context.Chips()) {
    if (!IsBoardFanChip(chip.name)) continue;
    for (const int channel : HwmonChannels(chip, "fan")) {
      auto read = ScaledFileRead(HwmonInput(chip, "fan", channel), 1.0);
      if (!read) continue;
      std::string label = HwmonLabel(chip, "fan", channel);
      if (label.empty()) label = "Fan " + std::to_string(channel);
      fans.push_back({std::move(label), std::move(*read)});
    }
  }
  // The first fan is the one shown as the CPU fan: the header labelled for the processor,
  // else (Super I/O chips carry no labels) the first header with a fan spinning on it.
  auto primary = std::find_if(fans.begin(), fans.end(),
                              [](const Fan& fan) { return NamesProcessorFan(fan.label); });
  if (primary == fans.end()) {
    primary = std::find_if(fans.begin(), fans.end(), [](const Fan& fan) {
      const auto rpm = fan.read();
      return rpm && *rpm > 0.0 && IsPlausible(sdk::kSensorFan, *rpm);
    });
  }
  if (primary != fans.end()) std::rotate(fans.begin(), primary, primary + 1);
  for (Fan& fan : fans) AddSensor(device, sdk::kSensorFan, fan.label, std::move(fan.read));
  return device;
}

}  // namespace quarnel::provider
