// SPDX-License-Identifier: GPL-3.0-or-later
// Windows without a driver of our own: what the system answers any user (processor times
// and clocks, memory, performance counters), NVIDIA's management library from the
// graphics driver, and for the temperatures and fans the system keeps to drivers, the
// sensor programs the owner runs.
#include <windows.h>
// clang-format off
#include <powrprof.h>
// clang-format on

#include <algorithm>

#include "cpu_usage.h"
#include "discovery.h"
#include "graphics_adapters.h"
#include "nvml_library.h"
#include "pdh_query.h"
#include "program_sources.h"
#include "sdk_abi.h"
#include "wide_text.h"

namespace quarnel::provider {
namespace {

constexpr const char* kProgramHint =
    "run HWiNFO with \"Shared Memory Support\" switched on in its settings, or "
    "LibreHardwareMonitor with its web server on (Options > Remote Web Server > Run, port 8085)";

struct Context {
  const ProviderSettings& settings;
  DiscoveryOutput output;
  std::shared_ptr<ProgramSources> programs;
  std::shared_ptr<PdhQuery> pdh;  // null when PDH cannot be asked
  void Note(int deviceClass, int sensorClass, std::string text, bool warning = false) {
    output.notes.push_back({warning, deviceClass, sensorClass, std::move(text)});
  }
};

void Add(Device& device, int sensorClass, std::string name, SensorRead read, std::string source,
         std::function<std::string()> liveSource = {}) {
  Sensor sensor;
  sensor.sensorClass = sensorClass;
  sensor.name = std::move(name);
  sensor.read = std::move(read);
  sensor.source = std::move(source);
  sensor.liveSource = std::move(liveSource);
  device.sensors.push_back(std::move(sensor));
}

// A reading with a fallback of the system's own, named where it came from each time.
struct Fallback {
  SensorRead read;
  std::function<std::string()> source;  // where the last reading came from
};

// A value taken from the sensor programs while one runs, else from the fallback; the
// sensor is there even while none runs, as the owner may start one later.
void AddProgramSensor(Context& context, Device& device, int sensorClass, std::string name,
                      HardwareKind kind, std::optional<Fallback> fallback = std::nullopt) {
  auto live = std::make_shared<std::string>();
  auto programs = context.programs;
  Add(
      device, sensorClass, std::move(name),
      [programs, kind, sensorClass, live, fallback]() -> std::optional<double> {
        if (const auto found = programs->Read(kind, sensorClass)) {
          *live = found->source;
          return found->value;
        }
        if (fallback) {
          if (const auto value = fallback->read()) {
            *live = fallback->source();
            return value;
          }
        }
        live->clear();
        return std::nullopt;
      },
      {}, [live] { return *live; });
}

// The highest value of a PDH counter's instances, with the instance's name.
std::optional<std::pair<std::string, double>> Highest(const PdhQuery& pdh, std::size_t counter) {
  std::optional<std::pair<std::string, double>> highest;
  for (auto& [name, value] : pdh.Values(counter)) {
    if (!highest || value > highest->second) highest = {name, value};
  }
  return highest;
}

std::optional<Fallback> ThermalZone(Context& context) {
  if (!context.pdh) return std::nullopt;
  const auto counter = context.pdh->Add(L"\\Thermal Zone Information(*)\\Temperature");
  if (!counter) return std::nullopt;
  auto pdh = context.pdh;
  auto zone = std::make_shared<std::string>();
  // The zones report Kelvin; the firmware's zone measures near the processor at best.
  return Fallback{[pdh, counter, zone]() -> std::optional<double> {
                    const auto highest = Highest(*pdh, *counter);
                    if (!highest) return std::nullopt;
                    *zone = highest->first;
                    return highest->second - 273.15;
                  },
                  [zone] {
                    return "ACPI thermal zone " + *zone +
                           " (PDH \"Thermal Zone Information\"), not the processor's own sensor";
                  }};
}

void AddProcessorTemperature(Context& context, Device& device) {
  auto zone = ThermalZone(context);
  const bool programs = context.programs->HwinfoPresent() || context.programs->LhmPresent();
  if (!programs) {
    context.Note(sdk::kClassProcessor, sdk::kSensorTemperature,
                 std::string(zone ? "only an ACPI thermal zone, not the processor's own sensor; "
                                    "for that, "
                                  : "Windows gives no processor temperature without a driver; ") +
                     kProgramHint);
  }
  AddProgramSensor(context, device, sdk::kSensorTemperature, "CPU", HardwareKind::kProcessor,
                   std::move(zone));
}

std::optional<double> HighestCurrentMhz() {
  SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  const DWORD count = std::max<DWORD>(system.dwNumberOfProcessors, 1);
  // The layout of the documented PROCESSOR_POWER_INFORMATION, which the SDK's headers do
  // not declare.
  struct ProcessorPower {
    ULONG number;
    ULONG maxMhz;
    ULONG currentMhz;
    ULONG mhzLimit;
    ULONG maxIdleState;
    ULONG currentIdleState;
  };
  std::vector<ProcessorPower> processors(count);
  const auto bytes = static_cast<ULONG>(processors.size() * sizeof(ProcessorPower));
  if (::CallNtPowerInformation(ProcessorInformation, nullptr, 0, processors.data(), bytes) != 0) {
    return std::nullopt;
  }
  std::optional<double> highest;
  for (const ProcessorPower& processor : processors) {
    if (processor.currentMhz == 0) continue;
    highest = std::max(highest.value_or(0.0), static_cast<double>(processor.currentMhz));
  }
  return highest;
}

void AddClock(Context& context, Device& device) {
  // Windows keeps CurrentMhz at the rated clock on many processors; the counters Task
  // Manager shows follow boost and idle, so they come first.
  std::optional<std::size_t> frequency;
  std::optional<std::size_t> performance;
  if (context.pdh) {
    frequency = context.pdh->Add(L"\\Processor Information(_Total)\\Processor Frequency");
    performance = context.pdh->Add(L"\\Processor Information(_Total)\\% Processor Performance");
  }
  auto live = std::make_shared<std::string>();
  auto pdh = context.pdh;
  const bool counters = frequency && performance;
  if (!counters) {
    context.Note(sdk::kClassProcessor, sdk::kSensorClock,
                 "no processor performance counters; CallNtPowerInformation's clock is shown");
  }
  Add(
      device, sdk::kSensorClock, "Core Clock",
      [pdh, frequency, performance, counters, live]() -> std::optional<double> {
        if (counters) {
          const auto mhz = Highest(*pdh, *frequency);
          const auto percent = Highest(*pdh, *performance);
          if (mhz && percent && mhz->second > 0.0 && percent->second > 0.0) {
            *live =
                "PDH \\Processor Information(_Total)\\Processor Frequency x "
                "% Processor Performance";
            return mhz->second * percent->second / 100.0;
          }
        }
        const auto mhz = HighestCurrentMhz();
        *live = mhz ? "CallNtPowerInformation(ProcessorInformation), highest CurrentMhz" : "";
        return mhz;
      },
      {}, [live] { return *live; });
}

std::uint64_t Ticks(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

void AddUtilisation(Context& context, Device& device) {
  auto usage = std::make_shared<CpuUsage>();
  const auto sample = [usage](std::chrono::nanoseconds now) {
    if (!usage->IsDue(now)) return;
    FILETIME idle{};
    FILETIME kernel{};
    FILETIME user{};
    if (!::GetSystemTimes(&idle, &kernel, &user)) {
      usage->AddFailure();
      return;
    }
    // Kernel time includes the idle time; the busy share is the rest of kernel and user.
    CpuTicks ticks;
    ticks.fields[0] = Ticks(user);
    ticks.fields[2] = Ticks(kernel) >= Ticks(idle) ? Ticks(kernel) - Ticks(idle) : 0;
    ticks.fields[3] = Ticks(idle);
    usage->AddSample(ticks, now);
  };
  context.output.restarts.push_back([usage] { usage->Restart(); });
  context.output.hooks.push_back(sample);
  Add(
      device, sdk::kSensorUtilisation, "CPU Total", [usage] { return usage->Percent(); },
      "GetSystemTimes");
}

Device BuildProcessor(Context& context) {
  Device device;
  device.deviceClass = sdk::kClassProcessor;
  device.name = windows::MachineRegistryText(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                             L"ProcessorNameString")
                    .value_or("");
  AddProcessorTemperature(context, device);
  AddClock(context, device);
  AddUtilisation(context, device);
  if (!context.programs->HwinfoPresent() && !context.programs->LhmPresent()) {
    context.Note(sdk::kClassProcessor, sdk::kSensorPower,
                 "the package power comes from HWiNFO or LibreHardwareMonitor while one runs");
  }
  AddProgramSensor(context, device, sdk::kSensorPower, "Package", HardwareKind::kProcessor);
  return device;
}

Device BuildMainboard(Context& context) {
  Device device;
  device.deviceClass = sdk::kClassMainboard;
  const wchar_t* bios = L"HARDWARE\\DESCRIPTION\\System\\BIOS";
  const std::string maker =
      windows::MachineRegistryText(bios, L"BaseBoardManufacturer").value_or("");
  const std::string board = windows::MachineRegistryText(bios, L"BaseBoardProduct").value_or("");
  device.name = maker.empty() || board.empty() ? maker + board : maker + " " + board;
  if (!context.programs->HwinfoPresent() && !context.programs->LhmPresent()) {
    context.Note(sdk::kClassMainboard, sdk::kSensorFan,
                 std::string("Windows gives no fan speeds without a driver; ") + kProgramHint);
  }
  AddProgramSensor(context, device, sdk::kSensorFan, "CPU Fan", HardwareKind::kProcessor);
  return device;
}

void AddNvidiaSensors(Context& context, Device& device, const std::shared_ptr<NvmlLibrary>& nvml,
                      int index) {
  NvmlLibrary::Gpu* gpu = nvml->GpuAt(index);
  if (gpu == nullptr) {
    context.Note(sdk::kClassDisplayAdapter, 0,
                 "NVIDIA GPU " + device.name + ": NVML does not list it; no readings");
    return;
  }
  if (auto name = nvml->Name(gpu); name && !name->empty()) device.name = *name;
  using Getter = std::optional<double> (NvmlLibrary::*)(NvmlLibrary::Gpu*) const;
  const auto add = [&](int sensorClass, const char* name, Getter getter) {
    Add(
        device, sensorClass, name, [nvml, gpu, getter] { return (nvml.get()->*getter)(gpu); },
        "NVML GPU " + std::to_string(index));
  };
  add(sdk::kSensorTemperature, "GPU", &NvmlLibrary::TemperatureCelsius);
  add(sdk::kSensorClock, "Graphics", &NvmlLibrary::GraphicsClockMhz);
  add(sdk::kSensorUtilisation, "GPU", &NvmlLibrary::UtilisationPercent);
  add(sdk::kSensorPower, "GPU", &NvmlLibrary::PowerWatts);
  if (nvml->HasFanSpeed()) add(sdk::kSensorFan, "Fan", &NvmlLibrary::FanRpm);
}

std::string LuidText(const AdapterLuid& luid) {
  char text[40];
  std::snprintf(text, sizeof text, "0x%08X_0x%08X", static_cast<unsigned>(luid.first),
                static_cast<unsigned>(luid.second));
  return text;
}

void AddEngineLoad(Context& context, Device& device, AdapterLuid luid,
                   std::optional<std::size_t> engines) {
  if (!engines) return;
  auto pdh = context.pdh;
  Add(
      device, sdk::kSensorUtilisation, "GPU",
      [pdh, engines, luid]() -> std::optional<double> {
        const auto loads = GpuLoadByAdapter(pdh->Values(*engines));
        const auto found = loads.find(luid);
        if (found == loads.end()) return std::nullopt;
        return found->second;
      },
      "PDH GPU Engine(*engtype_3D) Utilization Percentage, busiest engine of adapter luid " +
          LuidText(luid));
}

std::vector<Device> BuildDisplayAdapters(Context& context) {
  std::vector<windows::GraphicsAdapter> adapters = windows::ListGraphicsAdapters();
  if (adapters.empty()) {
    context.Note(sdk::kClassDisplayAdapter, 0, "DXGI lists no hardware graphics adapter");
    return {};
  }
  // The loader shows the last adapter with readings: integrated GPUs first, the discrete
  // ones (their own memory) after.
  std::stable_sort(adapters.begin(), adapters.end(), [](const auto& a, const auto& b) {
    const auto discrete = [](const windows::GraphicsAdapter& one) {
      return one.vendorId != windows::kVendorIntel && one.dedicatedMemory >= (512u << 20);
    };
    return !discrete(a) && discrete(b);
  });
  std::optional<std::size_t> engines;
  if (context.pdh) {
    engines = context.pdh->Add(L"\\GPU Engine(*engtype_3D)\\Utilization Percentage");
  }
  if (!engines) {
    context.Note(sdk::kClassDisplayAdapter, sdk::kSensorUtilisation,
                 "no GPU Engine performance counters (before Windows 10 1709)");
  }
  std::shared_ptr<NvmlLibrary> nvml;
  bool nvmlTried = false;
  int nvidiaIndex = 0;
  std::vector<Device> devices;
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    const windows::GraphicsAdapter& adapter = adapters[i];
    Device device;
    device.deviceClass = sdk::kClassDisplayAdapter;
    device.name = adapter.name;
    bool vendorLibrary = false;
    if (adapter.vendorId == windows::kVendorNvidia) {
      if (!nvmlTried) {
        nvmlTried = true;
        nvml = NvmlLibrary::Open();
      }
      if (nvml) {
        AddNvidiaSensors(context, device, nvml, nvidiaIndex);
        vendorLibrary = !device.sensors.empty();
      } else {
        context.Note(sdk::kClassDisplayAdapter, 0,
                     "NVIDIA GPU " + adapter.name + ": nvml.dll (NVML) not found; no readings");
      }
      ++nvidiaIndex;
    } else if (adapter.vendorId == windows::kVendorAmd) {
      context.Note(sdk::kClassDisplayAdapter, 0,
                   "AMD GPU " + adapter.name +
                       ": temperature, clock, fan and power come from HWiNFO or "
                       "LibreHardwareMonitor when one runs");
    }
    if (!vendorLibrary) AddEngineLoad(context, device, adapter.luid, engines);
    // The sensor programs publish the GPU's other values; they go to the adapter shown.
    if (!vendorLibrary && i + 1 == adapters.size()) {
      for (const auto& [sensorClass, name] :
           {std::pair{sdk::kSensorTemperature, "GPU"}, std::pair{sdk::kSensorClock, "Graphics"},
            std::pair{sdk::kSensorPower, "GPU"}, std::pair{sdk::kSensorFan, "Fan"}}) {
        AddProgramSensor(context, device, sensorClass, name, HardwareKind::kGpu);
      }
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace

std::vector<Device> DiscoverDevices(const std::filesystem::path& /*root*/,
                                    const ProviderSettings& settings, DiscoveryOutput output) {
  Context context{settings, output,
                  std::make_shared<ProgramSources>(ProgramAddressesFromEnvironment()),
                  PdhQuery::Open()};
  // Whether a sensor program runs now decides only the notes: the sensors ask again.
  context.programs->Probe();
  auto programs = context.programs;
  auto pdh = context.pdh;
  output.hooks.push_back([programs, pdh](std::chrono::nanoseconds now) {
    programs->Refresh(now);
    if (pdh) pdh->CollectIfDue(now);
  });
  if (!settings.gpu.empty() || !settings.sources.empty()) {
    context.Note(0, 0, "the GPU and source choices of Setting.ini apply on Linux only");
  }
  std::vector<Device> found;
  found.push_back(BuildProcessor(context));
  found.push_back(BuildMainboard(context));
  for (Device& device : BuildDisplayAdapters(context)) found.push_back(std::move(device));
  return found;
}

std::chrono::nanoseconds TimeAsleep() {
  // The tick count runs on through sleep, the unbiased interrupt time stops.
  ULONGLONG unbiased = 0;
  ::QueryUnbiasedInterruptTime(&unbiased);
  const auto total = std::chrono::milliseconds(::GetTickCount64());
  const auto awake = std::chrono::nanoseconds(unbiased * 100);
  return total > awake ? std::chrono::duration_cast<std::chrono::nanoseconds>(total - awake)
                       : std::chrono::nanoseconds(0);
}

}  // namespace quarnel::provider
