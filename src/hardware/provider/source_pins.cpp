// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "device_builders.h"
#include "sdk_abi.h"
#include "sensor_reads.h"

namespace quarnel::provider {
namespace fs = std::filesystem;
namespace {

// Maps each sensor class to the hwmon file kind a pin may name, and to the divisor into the
// class's unit.
struct KindOfClass {
  int sensorClass;
  const char* kind;
  double divisor;
};

// The hwmon kinds a pinned source of each class may name, in sysfs units.
constexpr KindOfClass kKinds[] = {
    {sdk::kSensorTemperature, "temp", 1000.0}, {sdk::kSensorFan, "fan", 1.0},
    {sdk::kSensorPower, "power", 1e6},         {sdk::kSensorClock, "freq", 1e6},
    {sdk::kSensorUtilisation, "", 1.0},
};

struct Found {
  const HwmonChip* chip;
  HwmonChannel channel;
  double divisor;
};

// The chip must match by exact name. The channel matches by label or by file stem, and the first
// match across same-named chips wins. Utilisation has no kind, so a utilisation pin is never
// found.
std::optional<Found> FindSource(const BuildContext& context, const SourcePin& pin) {
  for (const KindOfClass& kind : kKinds) {
    if (kind.sensorClass != pin.sensorClass || *kind.kind == '\0') continue;
    for (const HwmonChip& chip : context.Chips()) {
      if (chip.name != pin.chip) continue;
      for (HwmonChannel& channel : HwmonChannelList(chip, kind.kind)) {
        // For example, kind "fan" and channel 2 give the stem "fan2".
        const std::string stem = kind.kind + std::to_string(channel.channel);
        if (channel.label == pin.channel || stem == pin.channel) {
          return Found{&chip, std::move(channel), kind.divisor};
        }
      }
    }
  }
  return std::nullopt;
}

// The device that shows a class of values: the last of its device class (the shown GPU).
Device* ShowingDevice(std::vector<Device>& devices, int deviceClass) {
  // The last device of the class is kept, because that is the one shown.
  Device* showing = nullptr;
  for (Device& device : devices) {
    if (device.deviceClass == deviceClass) showing = &device;
  }
  return showing;
}

}  // namespace

void ApplySourcePins(BuildContext& context, std::vector<Device>& devices) {
  for (const SourcePin& pin : context.Settings().sources) {
    // The setting as written, such as "CPU_TEMP_SOURCE=k10temp/Tccd1", used in notes and in the
    // source text.
    const std::string setting = pin.key + "=" + pin.chip + "/" + pin.channel;
    const auto found = FindSource(context, pin);
    Device* device = ShowingDevice(devices, pin.deviceClass);
    auto read = found ? ScaledFileRead(found->channel.input, found->divisor) : std::nullopt;
    // When the source is missing, there is no device to show it, or its file will not open, a
    // warning is recorded and the automatic sensor is left alone.
    if (!found || device == nullptr || !read) {
      context.AddNote(pin.deviceClass, pin.sensorClass,
                      setting + ": no such source; the automatic choice stays", true);
      continue;
    }
    Sensor sensor;
    sensor.sensorClass = pin.sensorClass;
    // The label is preferred; without one, the channel is named as the pin wrote it.
    sensor.name = found->channel.label.empty() ? pin.channel : found->channel.label;
    sensor.read = std::move(*read);
    sensor.source = DescribeChannel(*found->chip, found->channel) + " (" + setting + ")";
    // The pinned sensor goes in front of the class's first sensor and so becomes primary, with the
    // automatic one kept behind it. With none of the class, it is appended. A later pin of the
    // same class goes in front of an earlier one, so the last pin wins.
    const auto first =
        std::find_if(device->sensors.begin(), device->sensors.end(),
                     [&pin](const Sensor& one) { return one.sensorClass == pin.sensorClass; });
    device->sensors.insert(first, std::move(sensor));
  }
}

}  // namespace quarnel::provider
