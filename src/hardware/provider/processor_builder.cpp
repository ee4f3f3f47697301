// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cerrno>

#include "cpu_usage.h"
#include "device_builders.h"
#include "energy_power.h"
#include "sdk_abi.h"
#include "sensor_reads.h"
#include "sysfs_file.h"
#include "text/lines.h"
#include "value_parser.h"

namespace quarnel::provider {
namespace fs = std::filesystem;

// The load is attempted once: nvmlTried_ also remembers a failed attempt, so a missing library is
// not searched for again, and every caller shares the same instance or nullptr.
std::shared_ptr<NvmlLibrary> BuildContext::Nvml() {
  if (!nvmlTried_) {
    nvmlTried_ = true;
    nvml_ = NvmlLibrary::Open();
  }
  return nvml_;
}

std::shared_ptr<RuntimePower> BuildContext::RuntimePowerOf(const fs::path& statusFile) {
  auto power = std::make_shared<RuntimePower>(statusFile);
  // Registered before any reading of the device, so every refresh tells the state its
  // time before anyone asks.
  AddRefreshHook([power](std::chrono::nanoseconds now) { power->Refreshed(now); });
  // A restart clears what the runtime power state remembers, as the refresh hook above keeps it
  // current.
  AddRestartHook([power] { power->Forget(); });
  return power;
}

void AddSensor(Device& device, int sensorClass, std::string name, std::optional<SensorRead> read,
               std::string source) {
  // Callers pass reads that may be absent; an absent read adds no sensor and no note.
  if (!read) return;
  Sensor sensor;
  sensor.sensorClass = sensorClass;
  sensor.name = std::move(name);
  sensor.read = std::move(*read);
  sensor.source = std::move(source);
  device.sensors.push_back(std::move(sensor));
}

namespace {

// 4 << 20 is 4194304 bytes, the most of /proc/cpuinfo read at once, which large machines with many
// processor entries need.
constexpr std::size_t kCpuinfoLimit = 4u << 20;

std::string ProcessorName(const fs::path& root) {
  if (const auto cpuinfo = ReadTextOnce(root / "proc/cpuinfo", kCpuinfoLimit)) {
    // A present but empty model name falls through to the device tree as if it were missing.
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
  std::vector<fs::path> inputs;  // the hottest of them is shown
  std::string source;
};

// hwmon gives millidegrees, so 45000 reads as 45.0 °C, which must also pass the temperature
// plausibility check.
bool Readable(const fs::path& input) {
  const auto value = ReadScaledOnce(input, 1000.0);
  return value && IsPlausible(sdk::kSensorTemperature, *value);
}

// Chosen channels of several chips (sockets) make one hottest-of reading.
struct Gathered {
  std::vector<fs::path> inputs;
  std::vector<std::string> described;
  std::string label;
  void Add(const HwmonChip& chip, const HwmonChannel& channel) {
    // Unreadable channels are dropped here, so a chip's dead channel never joins a hottest-of
    // reading.
    if (!Readable(channel.input)) return;
    inputs.push_back(channel.input);
    described.push_back(DescribeChannel(chip, channel));
    // The label comes from the first readable channel added; a driver's unlabelled channel is
    // called "temp1".
    if (label.empty()) label = channel.label.empty() ? "temp1" : channel.label;
  }
  std::optional<TemperatureChoice> Choice(const std::string& hottestName) const {
    if (inputs.empty()) return std::nullopt;
    // A single input keeps its own label and description; only several inputs take hottestName and
    // a "hottest of a; b" source.
    if (inputs.size() == 1) return TemperatureChoice{label, inputs, described.front()};
    std::string source = "hottest of ";
    for (std::size_t i = 0; i < described.size(); ++i) {
      source += (i == 0 ? "" : "; ") + described[i];
    }
    return TemperatureChoice{hottestName, inputs, source};
  }
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The processor temperature by the drivers' own rules: Intel's package sensor (the hottest
// package on several sockets), else the hottest core, as processors before Sandy Bridge
// and Atoms have no package sensor; AMD's Tdie, else Tctl, else the unlabelled temp1 of
// families before Zen; k8temp's hottest core; ARM's cpu_thermal.
std::optional<TemperatureChoice> PrimaryTemperature(BuildContext& context) {
  const int cls = sdk::kClassProcessor;
  const int temp = sdk::kSensorTemperature;
  Gathered packages;
  Gathered cores;
  Gathered amd;
  Gathered k8;
  for (const HwmonChip& chip : context.Chips()) {
    if (chip.name == "coretemp") {
      for (const HwmonChannel& channel : HwmonChannelList(chip, "temp")) {
        // Both label forms count as package sensors; any other coretemp label that does not start
        // with "Core " is ignored.
        if (StartsWith(channel.label, "Package id ") || StartsWith(channel.label, "Physical id ")) {
          packages.Add(chip, channel);
        } else if (StartsWith(channel.label, "Core ")) {
          cores.Add(chip, channel);
        }
      }
    } else if (chip.name == "k10temp" || chip.name == "zenpower") {
      const auto channels = HwmonChannelList(chip, "temp");
      const HwmonChannel* chosen = nullptr;
      // Tdie is tried before Tctl, and the empty string stands for the unlabelled channel 1; the
      // first readable match ends the search for this chip.
      for (const char* label : {"Tdie", "Tctl", ""}) {
        for (const HwmonChannel& channel : channels) {
          const bool match = *label != '\0' ? channel.label == label
                                            : channel.label.empty() && channel.channel == 1;
          // A matching channel that cannot be read leaves chosen null, so the search goes on to
          // the next channel and label.
          if (match && Readable(channel.input)) chosen = &channel;
          if (chosen != nullptr) break;
        }
        if (chosen != nullptr) break;
      }
      if (chosen != nullptr) amd.Add(chip, *chosen);
    } else if (chip.name == "k8temp") {
      for (const HwmonChannel& channel : HwmonChannelList(chip, "temp")) k8.Add(chip, channel);
    }
  }
  // The order of these checks sets the preference: packages, then cores, AMD, k8temp, cpu_thermal
  // and lastly thermal zones.
  if (auto choice = packages.Choice("Package")) return choice;
  if (auto choice = cores.Choice("Core (hottest)")) {
    context.AddNote(cls, temp, "coretemp has no package sensor; the hottest core is shown");
    return choice;
  }
  // amd.label is the first chip's chosen label, so with two sockets both on Tdie the reading is
  // named "Tdie" and its source lists both.
  if (auto choice = amd.Choice(amd.label)) {
    // The Tctl note depends on the first AMD chip's label only.
    if (amd.label == "Tctl") {
      context.AddNote(cls, temp, "no Tdie; Tctl is shown (it may carry a fan-curve offset)");
    }
    return choice;
  }
  if (auto choice = k8.Choice("Core (hottest)")) return choice;
  for (const HwmonChip& chip : context.Chips()) {
    if (chip.name != "cpu_thermal") continue;
    // The first cpu_thermal chip's channel 1 is taken as it is, without the readability check used
    // for the other drivers.
    const HwmonChannel channel{1, {}, HwmonInput(chip, "temp", 1)};
    return TemperatureChoice{"CPU", {channel.input}, DescribeChannel(chip, channel)};
  }
  // Only zones that say they measure the processor: zone 0 is often the ACPI or a battery.
  for (const fs::path& zone : ListFolder(context.Root() / "sys/class/thermal")) {
    // Only thermal_zone* entries count; the first one whose type names the processor package or
    // CPU is used.
    if (zone.filename().string().rfind("thermal_zone", 0) != 0) continue;
    const auto type = ReadTextOnce(zone / "type", 256);
    if (!type) continue;
    const std::string_view kind = Trim(*type);
    if (kind == "x86_pkg_temp" || kind == "cpu-thermal") {
      context.AddNote(cls, temp, "no processor hwmon chip; thermal zone " + std::string(kind));
      return TemperatureChoice{
          "CPU",
          {zone / "temp"},
          "thermal zone " + std::string(kind) + " " + (zone / "temp").string()};
    }
  }
  // This note is reached only when every source above came up empty.
  context.AddNote(cls, temp,
                  "no processor sensor chip (coretemp, k10temp, zenpower, k8temp, cpu_thermal) "
                  "and no processor thermal zone");
  return std::nullopt;
}

void AddTemperatures(BuildContext& context, Device& device) {
  const auto primary = PrimaryTemperature(context);
  if (!primary) return;
  // One input becomes a plain scaled read; several become a read of the hottest, each scaled from
  // millidegrees.
  AddSensor(device, sdk::kSensorTemperature, primary->name,
            primary->inputs.size() == 1 ? ScaledFileRead(primary->inputs.front(), 1000.0)
                                        : HottestFileRead(primary->inputs, 1000.0),
            primary->source);
  // The per-die and per-core temperatures follow the primary one.
  for (const HwmonChip& chip : context.Chips()) {
    const bool amd = chip.name == "k10temp" || chip.name == "zenpower";
    if (!amd && chip.name != "coretemp") continue;
    for (const HwmonChannel& channel : HwmonChannelList(chip, "temp")) {
      // Only a single-input primary can be the same file as one of these channels, and it is not
      // added twice.
      if (primary->inputs.size() == 1 && channel.input == primary->inputs.front()) continue;
      // AMD chips add their per-CCD Tccd channels and coretemp its "Core " channels; other drivers
      // such as k8temp add none.
      if ((amd && StartsWith(channel.label, "Tccd")) ||
          (!amd && StartsWith(channel.label, "Core "))) {
        AddSensor(device, sdk::kSensorTemperature, channel.label,
                  ScaledFileRead(channel.input, 1000.0), DescribeChannel(chip, channel));
      }
    }
  }
}

// It takes the highest "cpu MHz" of all processor entries: lines of 800.0 and 3400.5 give 3400.5,
// and values that do not parse are skipped.
std::optional<double> HighestCpuinfoMhz(const SysfsFile& cpuinfo) {
  const auto text = cpuinfo.Read(kCpuinfoLimit);
  if (!text) return std::nullopt;
  std::optional<double> highest;
  std::string_view rest = *text;
  for (text::Line next; text::NextLine(rest, next);) {
    const std::string_view line = next.content;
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
    // Only policyN folders count, and only those whose scaling_cur_freq opens are kept for later
    // reads.
    if (policy.filename().string().rfind("policy", 0) != 0) continue;
    auto file = std::make_shared<SysfsFile>(policy / "scaling_cur_freq");
    if (file->IsOpen()) policies.push_back(std::move(file));
  }
  auto cpuinfo = std::make_shared<SysfsFile>(context.Root() / "proc/cpuinfo");
  // /proc/cpuinfo is read here once only to learn whether any clock source exists at all.
  if (policies.empty() && !HighestCpuinfoMhz(*cpuinfo)) {
    context.AddNote(sdk::kClassProcessor, sdk::kSensorClock,
                    "no cpufreq policy and no \"cpu MHz\" in /proc/cpuinfo");
    return;
  }
  const fs::path cpufreq = context.Root() / "sys/devices/system/cpu/cpufreq";
  if (policies.empty()) {
    context.AddNote(sdk::kClassProcessor, sdk::kSensorClock,
                    "no cpufreq policy; \"cpu MHz\" of /proc/cpuinfo is shown");
  }
  const std::string source =
      policies.empty() ? "highest \"cpu MHz\" of " + (context.Root() / "proc/cpuinfo").string()
                       : "highest scaling_cur_freq of " + std::to_string(policies.size()) +
                             " policies in " + cpufreq.string();
  AddSensor(device, sdk::kSensorClock, "Core Clock",
            SensorRead([policies, cpuinfo]() -> std::optional<double> {
              std::optional<double> highest;
              for (const auto& policy : policies) {
                const auto text = policy->Read(64);
                const auto khz = text ? ParseInteger(*text) : std::nullopt;
                if (!khz || *khz <= 0) continue;
                // cpufreq gives kHz: 3400000 becomes 3400.0 MHz.
                const double mhz = static_cast<double>(*khz) / 1000.0;
                if (!highest || mhz > *highest) highest = mhz;
              }
              if (highest) return highest;
              // /proc/cpuinfo is asked only when no policy gives a positive value on this read.
              return HighestCpuinfoMhz(*cpuinfo);
            }),
            source);
}

void AddUtilisation(BuildContext& context, Device& device) {
  auto stat = std::make_shared<SysfsFile>(context.Root() / "proc/stat");
  const auto first = stat->Read();
  // A first read that parses must succeed before any hook is registered; otherwise the device gets
  // a note and no utilisation sensor.
  if (!first || !ParseCpuTicks(*first)) {
    context.AddNote(sdk::kClassProcessor, sdk::kSensorUtilisation, "/proc/stat is not readable");
    return;
  }
  auto usage = std::make_shared<CpuUsage>();
  context.AddRestartHook([usage] { usage->Restart(); });
  context.AddRefreshHook([stat, usage](std::chrono::nanoseconds now) {
    // Sampling happens only when the usage state says it is due, and a read that does not parse is
    // recorded as a failure instead of a sample.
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
            SensorRead([usage] { return usage->Percent(); }),
            (context.Root() / "proc/stat").string() + " (first line)");
}

void AddPackagePower(BuildContext& context, Device& device) {
  std::vector<fs::path> zones = ListFolder(context.Root() / "sys/class/powercap");
  // The MSR interface first: on laptops the MMIO interface repeats the package zone.
  std::stable_partition(zones.begin(), zones.end(), [](const fs::path& zone) {
    return zone.filename().string().find("mmio") == std::string::npos;
  });
  for (const fs::path& zone : zones) {
    const auto name = ReadTextOnce(zone / "name", 256);
    // Only the first zone named package-0 is used; both paths below return.
    if (!name || Trim(*name) != "package-0") continue;
    auto energy = std::make_shared<SysfsFile>(zone / "energy_uj");
    // Root-only on current kernels: then there is no power sensor at all, not 0 W.
    const auto first = energy->Read(64);
    // A failed first read ends the search here with a note, so no later package-0 zone is tried.
    if (!first || !ParseInteger(*first)) {
      context.AddNote(
          sdk::kClassProcessor, sdk::kSensorPower,
          energy->OpenError() == EACCES
              ? "RAPL energy is readable by root only (" + (zone / "energy_uj").string() + ")"
              : "RAPL energy cannot be read (" + (zone / "energy_uj").string() + ")");
      return;
    }
    std::optional<std::uint64_t> maxRange;
    if (const auto text = ReadTextOnce(zone / "max_energy_range_uj", 64)) {
      // A missing, unparsable or non-positive range leaves maxRange unset.
      if (const auto value = ParseInteger(*text); value && *value > 0) {
        maxRange = static_cast<std::uint64_t>(*value);
      }
    }
    auto power = std::make_shared<EnergyPower>(maxRange);
    context.AddRestartHook([power] { power->Restart(); });
    context.AddRefreshHook([energy, power](std::chrono::nanoseconds now) {
      if (!power->IsDue(now)) return;
      const auto text = energy->Read(64);
      const auto value = text ? ParseInteger(*text) : std::nullopt;
      // A negative counter value is treated like a failed read.
      if (value && *value >= 0) {
        power->AddSample(static_cast<std::uint64_t>(*value), now);
      } else {
        power->AddFailure();
      }
    });
    AddSensor(device, sdk::kSensorPower, "Package", SensorRead([power] { return power->Watts(); }),
              "RAPL package-0 " + (zone / "energy_uj").string());
    return;
  }
  context.AddNote(sdk::kClassProcessor, sdk::kSensorPower, "no RAPL package-0 powercap zone");
}

}  // namespace

Device BuildProcessor(BuildContext& context) {
  Device device;
  device.deviceClass = sdk::kClassProcessor;
  device.name = ProcessorName(context.Root());
  // The order of these calls is the order of the device's sensors: temperatures, clock,
  // utilisation, power; each adds a note instead when its source is missing.
  AddTemperatures(context, device);
  AddClock(context, device);
  AddUtilisation(context, device);
  AddPackagePower(context, device);
  return device;
}

}  // namespace quarnel::provider
