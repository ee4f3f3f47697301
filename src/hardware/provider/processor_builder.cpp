#include <algorithm>

#include "cpu_usage.h"
#include "device_builders.h"
#include "energy_power.h"
#include "sdk_abi.h"
#include "sensor_reads.h"
#include "sysfs_file.h"
#include "value_parser.h"

namespace quarnel::provider {
namespace fs = std::filesystem;

std::shared_ptr<NvmlLibrary> BuildContext::Nvml() {
  if (!nvmlTried_) {
    nvmlTried_ = true;
    nvml_ = NvmlLibrary::Open();
  }
  return nvml_;
}

void AddSensor(Device& device, int sensorClass, std::string name, std::optional<SensorRead> read) {
  if (!read) return;
  Sensor sensor;
  sensor.sensorClass = sensorClass;
  sensor.name = std::move(name);
  sensor.read = std::move(*read);
  device.sensors.push_back(std::move(sensor));
}

namespace {

constexpr std::size_t kCpuinfoLimit = 4u << 20;

std::string ProcessorName(const fs::path& root) {
  if (const auto cpuinfo = ReadTextOnce(root / "proc/cpuinfo", kCpuinfoLimit)) {
    if (auto name = ColonField(*cpuinfo, "model name"); name && !name->empty()) return *name;
  }
  // arm64 kernels give no model name; the device tree names the board, which is the best
  // description such a machine has.
  if (const auto model = ReadTextOnce(root / "proc/device-tree/model", 256)) {
    return std::string(Trim(*model));
  }
  return {};
}

struct TemperatureChoice {
  std::string name;
  fs::path input;
};

// The package temperature, by the table of drivers in order of preference.
std::optional<TemperatureChoice> PrimaryTemperature(const BuildContext& context) {
  struct Rule {
    const char* chip;
    const char* labels[2];
  };
  static constexpr Rule kRules[] = {
      {"coretemp", {"Package id 0", "Physical id 0"}},
      {"k10temp", {"Tdie", "Tctl"}},
      {"zenpower", {"Tdie", "Tctl"}},
  };
  for (const Rule& rule : kRules) {
    for (const HwmonChip& chip : context.Chips()) {
      if (chip.name != rule.chip) continue;
      for (const char* label : rule.labels) {
        if (auto input = HwmonInputByLabel(chip, "temp", label)) return {{label, *input}};
      }
    }
  }
  for (const HwmonChip& chip : context.Chips()) {
    if (chip.name == "cpu_thermal") return {{"CPU", HwmonInput(chip, "temp", 1)}};
  }
  // Only zones that say they measure the processor: zone 0 is often the ACPI or a battery.
  for (const fs::path& zone : ListFolder(context.Root() / "sys/class/thermal")) {
    if (zone.filename().string().rfind("thermal_zone", 0) != 0) continue;
    const auto type = ReadTextOnce(zone / "type", 256);
    if (!type) continue;
    const std::string_view kind = Trim(*type);
    if (kind == "x86_pkg_temp" || kind == "cpu-thermal") return {{"CPU", zone / "temp"}};
  }
  return std::nullopt;
}

void AddTemperatures(BuildContext& context, Device& device) {
  const auto primary = PrimaryTemperature(context);
  if (!primary) return;
  AddSensor(device, sdk::kSensorTemperature, primary->name, ScaledFileRead(primary->input, 1000.0));
  // The per-die and per-core temperatures follow the package one.
  for (const HwmonChip& chip : context.Chips()) {
    const bool amd = chip.name == "k10temp" || chip.name == "zenpower";
    if (!amd && chip.name != "coretemp") continue;
    for (const int channel : HwmonChannels(chip, "temp")) {
      const fs::path input = HwmonInput(chip, "temp", channel);
      if (input == primary->input) continue;
      const std::string label = HwmonLabel(chip, "temp", channel);
      if ((amd && label.rfind("Tccd", 0) == 0) || (!amd && label.rfind("Core ", 0) == 0)) {
        AddSensor(device, sdk::kSensorTemperature, label, ScaledFileRead(input, 1000.0));
      }
    }
  }
}

std::optional<double> HighestCpuinfoMhz(const SysfsFile& cpuinfo) {
  const auto text = cpuinfo.Read(kCpuinfoLimit);
  if (!text) return std::nullopt;
  std::optional<double> highest;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "cpu MHz") continue;
    const auto mhz = ParseDecimal(line.substr(colon + 1));
    if (mhz && (!highest || *mhz > *highest)) highest = mhz;
  }
  return highest;
}

void AddClock(BuildContext& context, Device& device) {
  std::vector<std::shared_ptr<SysfsFile>> policies;
  for (const fs::path& policy : ListFolder(context.Root() / "sys/devices/system/cpu/cpufreq")) {
    if (policy.filename().string().rfind("policy", 0) != 0) continue;
    auto file = std::make_shared<SysfsFile>(policy / "scaling_cur_freq");
    if (file->IsOpen()) policies.push_back(std::move(file));
  }
  auto cpuinfo = std::make_shared<SysfsFile>(context.Root() / "proc/cpuinfo");
  if (policies.empty() && !HighestCpuinfoMhz(*cpuinfo)) return;
  AddSensor(device, sdk::kSensorClock, "Core Clock",
            SensorRead([policies, cpuinfo]() -> std::optional<double> {
              std::optional<double> highest;
              for (const auto& policy : policies) {
                const auto text = policy->Read(64);
                const auto khz = text ? ParseInteger(*text) : std::nullopt;
                if (!khz || *khz <= 0) continue;
                const double mhz = static_cast<double>(*khz) / 1000.0;
                if (!highest || mhz > *highest) highest = mhz;
              }
              if (highest) return highest;
              return HighestCpuinfoMhz(*cpuinfo);
            }));
}

void AddUtilisation(BuildContext& context, Device& device) {
  auto stat = std::make_shared<SysfsFile>(context.Root() / "proc/stat");
  const auto first = stat->Read();
  if (!first || !ParseCpuTicks(*first)) return;
  auto usage = std::make_shared<CpuUsage>();
  context.AddRefreshHook([stat, usage](std::chrono::nanoseconds now) {
    if (!usage->IsDue(now)) return;
    const auto text = stat->Read();
    const auto ticks = text ? ParseCpuTicks(*text) : std::nullopt;
    if (ticks) {
      usage->AddSample(*ticks, now);
    } else {
      usage->AddFailure();
    }
  });
  AddSensor(device, sdk::kSensorUtilisation, "CPU Total",
            SensorRead([usage] { return usage->Percent(); }));
}

void AddPackagePower(BuildContext& context, Device& device) {
  std::vector<fs::path> zones = ListFolder(context.Root() / "sys/class/powercap");
  // The MSR interface first: on laptops the MMIO interface repeats the package zone.
  std::stable_partition(zones.begin(), zones.end(), [](const fs::path& zone) {
    return zone.filename().string().find("mmio") == std::string::npos;
  });
  for (const fs::path& zone : zones) {
    const auto name = ReadTextOnce(zone / "name", 256);
    if (!name || Trim(*name) != "package-0") continue;
    auto energy = std::make_shared<SysfsFile>(zone / "energy_uj");
    // Root-only on current kernels: then there is no power sensor at all, not 0 W.
    const auto first = energy->Read(64);
    if (!first || !ParseInteger(*first)) return;
    std::optional<std::uint64_t> maxRange;
    if (const auto text = ReadTextOnce(zone / "max_energy_range_uj", 64)) {
      if (const auto value = ParseInteger(*text); value && *value > 0) {
        maxRange = static_cast<std::uint64_t>(*value);
      }
    }
    auto power = std::make_shared<EnergyPower>(maxRange);
    context.AddRefreshHook([energy, power](std::chrono::nanoseconds now) {
      if (!power->IsDue(now)) return;
      const auto text = energy->Read(64);
      const auto value = text ? ParseInteger(*text) : std::nullopt;
      if (value && *value >= 0) {
        power->AddSample(static_cast<std::uint64_t>(*value), now);
      } else {
        power->AddFailure();
      }
    });
    AddSensor(device, sdk::kSensorPower, "Package", SensorRead([power] { return power->Watts(); }));
    return;
  }
}

}  // namespace

Device BuildProcessor(BuildContext& context) {
  Device device;
  device.deviceClass = sdk::kClassProcessor;
  device.name = ProcessorName(context.Root());
  AddTemperatures(context, device);
  AddClock(context, device);
  AddUtilisation(context, device);
  AddPackagePower(context, device);
  return device;
}

}  // namespace quarnel::provider
