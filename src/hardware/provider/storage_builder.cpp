// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_builders.h"
#include "sdk_abi.h"
#include "sensor_reads.h"
#include "sysfs_file.h"
#include "value_parser.h"

namespace quarnel::provider {

std::vector<Device> BuildStorage(BuildContext& context) {
  std::vector<Device> drives;
  for (const HwmonChip& chip : context.Chips()) {
    std::optional<std::filesystem::path> input;
    // An nvme chip has several temperature inputs, so the one labelled "Composite" is taken; a
    // drivetemp chip's first input is used, and any other chip is not treated as a drive.
    if (chip.name == "nvme") {
      input = HwmonInputByLabel(chip, "temp", "Composite");
    } else if (chip.name == "drivetemp") {
      input = HwmonInput(chip, "temp", 1);
    } else {
      continue;
    }
    if (!input) continue;
    Device device;
    device.deviceClass = sdk::kClassStorage;
    // The model text is read once, capped at 256 bytes; when it is missing or unreadable the
    // device keeps an empty name.
    if (const auto model = ReadTextOnce(chip.dir / "device/model", 256)) {
      device.name = std::string(Trim(*model));
    }
    // hwmon reports temperatures in millidegrees Celsius, hence the scale of 1000.
    AddSensor(device, sdk::kSensorTemperature, "Temperature", ScaledFileRead(*input, 1000.0));
    drives.push_back(std::move(device));
  }
  return drives;
}

}  // namespace quarnel::provider
