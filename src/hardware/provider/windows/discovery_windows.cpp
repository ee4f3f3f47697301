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
#include <functional>
#include <tuple>

#include "adl_library.h"
#include "cpu_usage.h"
#include "discovery.h"
#include "graphics_adapters.h"
#include "igcl_library.h"
#include "nvml_library.h"
#include "pdh_query.h"
#include "program_sources.h"
#include "sdk_abi.h"
#include "wide_text.h"

namespace quarnel::provider {
namespace {

// Appended to the notes where Windows itself gives no value (processor temperature, fans), telling
// the owner which program to start.
constexpr const char* kProgramHint =
    "run HWiNFO with \"Shared Memory Support\" switched on in its settings, or "
    "LibreHardwareMonitor with its web server on (Options > Remote Web Server > Run, port 8085)";

// State that the builders share during one discovery. Notes, hooks and restarts gather in output,
// and the program sources and PDH query are held by shared_ptr so sensor closures can keep them
// alive. Note passes 0 as a class where a note is about no single device or sensor class.
struct Context {
  const ProviderSettings& settings;
  DiscoveryOutput output;
  std::shared_ptr<ProgramSources> programs;
  std::shared_ptr<PdhQuery> pdh;  // null when PDH cannot be asked
  void Note(int deviceClass, int sensorClass, std::string text, bool warning = false) {
    output.notes.push_back({warning, deviceClass, sensorClass, std::move(text)});
  }
};

// Builds one sensor. read is called for each reading; source is fixed text. liveSource, when
// given, names where the latest reading came from, and the callers that pass it leave source
// empty.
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
  // Called right after a successful read, so it can name the instance that read just chose.
  std::function<std::string()> source;  // where the last reading came from
};

// A value taken from the sensor programs while one runs, else from the fallback; the
// sensor is there even while none runs, as the owner may start one later.
void AddProgramSensor(Context& context, Device& device, int sensorClass, std::string name,
                      HardwareKind kind, std::optional<Fallback> fallback = std::nullopt) {
  // Shared between the read closure and the liveSource closure, so the source shown always belongs
  // to the reading just taken.
  auto live = std::make_shared<std::string>();
  auto programs = context.programs;
  Add(
      device, sensorClass, std::move(name),
      [programs, kind, sensorClass, live, fallback]() -> std::optional<double> {
        // The programs are asked first on every reading, so a program started after discovery
        // takes over from the fallback without rebuilding the sensor.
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
        // Cleared so that while nothing answers, no stale source is named.
        live->clear();
        return std::nullopt;
      },
      {}, [live] { return *live; });
}

// The highest value of a PDH counter's instances, with the instance's name.
std::optional<std::pair<std::string, double>> Highest(const PdhQuery& pdh, std::size_t counter) {
  // The comparison is strict, so of equal values the first instance listed wins; a counter with no
  // instances gives nothing.
  std::optional<std::pair<std::string, double>> highest;
  for (auto& [name, value] : pdh.Values(counter)) {
    if (!highest || value > highest->second) highest = {name, value};
  }
  return highest;
}

std::optional<Fallback> ThermalZone(Context& context) {
  if (!context.pdh) return std::nullopt;
  // Add gives the counter's index in the query, or nothing when Windows has no such counter.
  const auto counter = context.pdh->Add(L"\\Thermal Zone Information(*)\\Temperature");
  if (!counter) return std::nullopt;
  auto pdh = context.pdh;
  // Each reading sets zone to the name of the zone it chose, so the source text names that zone.
  auto zone = std::make_shared<std::string>();
  // The zones report Kelvin; the firmware's zone measures near the processor at best.
  return Fallback{[pdh, counter, zone]() -> std::optional<double> {
                    const auto highest = Highest(*pdh, *counter);
                    if (!highest) return std::nullopt;
                    *zone = highest->first;
                    // Kelvin to Celsius: a zone at 318.15 reads 45.0.
                    return highest->second - 273.15;
                  },
                  [zone] {
                    return "ACPI thermal zone " + *zone +
                           " (PDH \"Thermal Zone Information\"), not the processor's own sensor";
                  }};
}

void AddProcessorTemperature(Context& context, Device& device) {
  auto zone = ThermalZone(context);
  // Whether a program runs at discovery only chooses the note; the sensor below still asks the
  // programs on every reading.
  const bool programs = context.programs->HwinfoPresent() || context.programs->LhmPresent();
  if (!programs) {
    context.Note(sdk::kClassProcessor, sdk::kSensorTemperature,
                 std::string(zone ? "only an ACPI thermal zone, not the processor's own sensor; "
                                    "for that, "
                                  : "Windows gives no processor temperature without a driver; ") +
                     kProgramHint);
  }
  // Without a thermal zone counter the fallback is empty, and the sensor reads only from the
  // programs.
  AddProgramSensor(context, device, sdk::kSensorTemperature, "CPU", HardwareKind::kProcessor,
                   std::move(zone));
}

std::optional<double> HighestCurrentMhz() {
  SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  // At least one entry, so the buffer is never empty even if the count comes back as zero.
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
  // CallNtPowerInformation fills one entry per logical processor, so the buffer holds count
  // entries and bytes gives their exact size.
  std::vector<ProcessorPower> processors(count);
  const auto bytes = static_cast<ULONG>(processors.size() * sizeof(ProcessorPower));
  // Any status other than 0 is a failure, and the sensor reads nothing.
  if (::CallNtPowerInformation(ProcessorInformation, nullptr, 0, processors.data(), bytes) != 0) {
    return std::nullopt;
  }
  std::optional<double> highest;
  for (const ProcessorPower& processor : processors) {
    // Processors that report 0 MHz are passed over; if all do, the result is nothing rather than
    // 0. For example, 3600, 0 and 4200 give 4200.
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
    // Both counters are needed, since the clock is their product.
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
          // Frequency is the base clock and the percentage scales it: 3000 MHz at 140 per cent
          // gives 4200 MHz. A zero or missing value in either counter falls through to
          // CallNtPowerInformation for this reading.
          if (mhz && percent && mhz->second > 0.0 && percent->second > 0.0) {
            *live =
                "PDH \\Processor Information(_Total)\\Processor Frequency x "
                "% Processor Performance";
            return mhz->second * percent->second / 100.0;
          }
        }
        // Also reached when the counters exist but give nothing usable this cycle, so the source
        // text switches along with the value.
        const auto mhz = HighestCurrentMhz();
        *live = mhz ? "CallNtPowerInformation(ProcessorInformation), highest CurrentMhz" : "";
        return mhz;
      },
      {}, [live] { return *live; });
}

std::uint64_t Ticks(const FILETIME& time) {
  // FILETIME splits a 64-bit count of 100 ns units into two 32-bit halves; the high half is
  // shifted up and joined with the low.
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

void AddUtilisation(Context& context, Device& device) {
  // Shared by the sampling hook, the restart callback and the sensor, which reads the percentage
  // from the samples the hook has stored.
  auto usage = std::make_shared<CpuUsage>();
  const auto sample = [usage](std::chrono::nanoseconds now) {
    // The hook runs every cycle, but the system times are sampled only when CpuUsage says a sample
    // is due.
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
    // The Windows times go into the CpuTicks slots: user in 0, kernel minus idle in 2 and idle in
    // 3.
    ticks.fields[0] = Ticks(user);
    // Guarded so that a kernel time below the idle time gives 0 instead of wrapping to a huge
    // unsigned value.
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
  // The processor name is the registry's text for the first processor, or empty when the value
  // cannot be read.
  device.name = windows::MachineRegistryText(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                             L"ProcessorNameString")
                    .value_or("");
  AddProcessorTemperature(context, device);
  AddClock(context, device);
  AddUtilisation(context, device);
  // Only the note depends on the programs; the package power sensor is added either way and reads
  // nothing while no program answers.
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
  // With maker "M" and board "B" the name is "M B"; when either is empty the other stands alone,
  // with no stray space, and both empty give "".
  device.name = maker.empty() || board.empty() ? maker + board : maker + " " + board;
  if (!context.programs->HwinfoPresent() && !context.programs->LhmPresent()) {
    context.Note(sdk::kClassMainboard, sdk::kSensorFan,
                 std::string("Windows gives no fan speeds without a driver; ") + kProgramHint);
  }
  // There is no fallback here, so the fan reads only while a sensor program answers, asked under
  // the processor kind.
  AddProgramSensor(context, device, sdk::kSensorFan, "CPU Fan", HardwareKind::kProcessor);
  return device;
}

void AddNvidiaSensors(Context& context, Device& device, const std::shared_ptr<NvmlLibrary>& nvml,
                      int index) {
  // index counts the vendor's adapters in the sorted DXGI order; GpuAt gives null when NVML lists
  // fewer.
  NvmlLibrary::Gpu* gpu = nvml->GpuAt(index);
  if (gpu == nullptr) {
    context.Note(sdk::kClassDisplayAdapter, 0,
                 "NVIDIA GPU " + device.name + ": NVML does not list it; no readings");
    return;
  }
  // The library's name replaces the DXGI name only when it is non-empty.
  if (auto name = nvml->Name(gpu); name && !name->empty()) device.name = *name;
  using Getter = std::optional<double> (NvmlLibrary::*)(NvmlLibrary::Gpu*) const;
  const auto add = [&](int sensorClass, const char* name, Getter getter) {
    // The closure holds the library's shared_ptr, so the library stays loaded while any of its
    // sensors exists.
    Add(
        device, sensorClass, name, [nvml, gpu, getter] { return (nvml.get()->*getter)(gpu); },
        "NVML GPU " + std::to_string(index));
  };
  add(sdk::kSensorTemperature, "GPU", &NvmlLibrary::TemperatureCelsius);
  add(sdk::kSensorClock, "Graphics", &NvmlLibrary::GraphicsClockMhz);
  add(sdk::kSensorUtilisation, "GPU", &NvmlLibrary::UtilisationPercent);
  add(sdk::kSensorPower, "GPU", &NvmlLibrary::PowerWatts);
  // The fan sensor is added only when the library reports fan speed support.
  if (nvml->HasFanSpeed()) add(sdk::kSensorFan, "Fan", &NvmlLibrary::FanRpm);
}

// A vendor library's readings of one GPU, taken once a cycle and shared by its sensors.
template <typename Readings>
std::shared_ptr<std::optional<Readings>> ReadEachCycle(
    Context& context, std::function<std::optional<Readings>()> read) {
  // The first reading is taken at once, because its result decides which sensors the GPU gets.
  auto latest = std::make_shared<std::optional<Readings>>(read());
  // A GPU that answers nothing the first time gets no sensors, and is not asked again.
  if (!*latest) return latest;
  // Each cycle's hook replaces the shared value, and every sensor of the GPU reads from it, so the
  // library is asked once a cycle however many sensors there are.
  context.output.hooks.push_back([latest, read](std::chrono::nanoseconds) { *latest = read(); });
  return latest;
}

// The sensors of the values the GPU reports (those in `reported`); a value it does not
// report stays out rather than standing at nothing forever.
void AddGpuReadings(Device& device, const std::shared_ptr<std::optional<GpuReadings>>& latest,
                    const GpuReadings& reported, const std::string& source) {
  using R = GpuReadings;
  // Each entry pairs a sensor class and name with the member of GpuReadings that holds its value.
  for (const auto& [sensorClass, name, member] :
       {std::tuple{sdk::kSensorTemperature, "GPU", &R::temperatureCelsius},
        std::tuple{sdk::kSensorClock, "Graphics", &R::graphicsClockMhz},
        std::tuple{sdk::kSensorUtilisation, "GPU", &R::utilisationPercent},
        std::tuple{sdk::kSensorPower, "GPU", &R::powerWatts},
        std::tuple{sdk::kSensorFan, "Fan", &R::fanRpm}}) {
    // Only values present in reported get a sensor.
    if (!(reported.*member)) continue;
    Add(
        device, sensorClass, name,
        [latest, member = member]() -> std::optional<double> {
          // A later failed reading empties latest, and every sensor of the GPU reads nothing for
          // that cycle.
          if (!*latest) return std::nullopt;
          return (**latest).*member;
        },
        source);
  }
}

bool AddAmdSensors(Context& context, Device& device, const std::shared_ptr<AdlLibrary>& adl,
                   int index) {
  // index counts the vendor's adapters in the sorted DXGI order, while ADL lists each GPU once, by
  // bus number.
  if (index >= static_cast<int>(adl->Gpus().size())) {
    context.Note(sdk::kClassDisplayAdapter, 0,
                 "AMD GPU " + device.name + ": ADL does not list it; no readings");
    return false;
  }
  const AdlLibrary::Gpu& gpu = adl->Gpus()[static_cast<std::size_t>(index)];
  const int adapter = gpu.adapterIndex;
  auto latest = ReadEachCycle<GpuReadings>(context, [adl, adapter] { return adl->Read(adapter); });
  // Returning false lets the caller give the adapter the engine load, and the program sensors if
  // it is the last adapter.
  if (!*latest) {
    context.Note(sdk::kClassDisplayAdapter, 0,
                 "AMD GPU " + device.name +
                     ": the driver keeps no power-management log for it (GPUs before Radeon "
                     "RX 5000); temperature, clock, fan and power come from HWiNFO or "
                     "LibreHardwareMonitor when one runs");
    return false;
  }
  if (!gpu.name.empty()) device.name = gpu.name;
  AddGpuReadings(device, latest, **latest,
                 "ADL GPU " + std::to_string(index) + " (driver power-management log)");
  // True only if at least one value was reported, so a GPU that answers with every value absent is
  // still treated as having no library readings.
  return !device.sensors.empty();
}

bool AddIntelSensors(Context& context, Device& device, const std::shared_ptr<IgclLibrary>& igcl,
                     AdapterLuid luid) {
  const auto& gpus = igcl->Gpus();
  // Matched by LUID rather than by position, so the order of the IGCL list does not matter.
  const auto found = std::find_if(
      gpus.begin(), gpus.end(), [&luid](const IgclLibrary::Gpu& gpu) { return gpu.luid == luid; });
  if (found == gpus.end()) return false;
  void* handle = found->handle;
  // Holds the last telemetry between readings; the read closure sets it, and it is checked below
  // to see whether the first read succeeded.
  auto previous = std::make_shared<std::optional<IgclLibrary::Telemetry>>();
  // The power and load come from the change of the counters between the last two readings.
  auto latest =
      ReadEachCycle<GpuReadings>(context, [igcl, handle, previous]() -> std::optional<GpuReadings> {
        const auto telemetry = igcl->Read(handle);
        if (!telemetry) return std::nullopt;
        GpuReadings readings;
        readings.temperatureCelsius = telemetry->temperatureCelsius;
        readings.graphicsClockMhz = telemetry->graphicsClockMhz;
        readings.fanRpm = telemetry->fanRpm;
        // The counters give rates from the second reading on.
        if (*previous) {
          const IgclRates rates = RatesBetween(**previous, *telemetry);
          readings.powerWatts = rates.powerWatts;
          readings.utilisationPercent = rates.utilisationPercent;
        }
        *previous = telemetry;
        return readings;
      });
  // previous is set only after a successful read, so it confirms that the first telemetry exists.
  if (!*latest || !*previous) return false;
  if (!found->name.empty()) device.name = found->name;
  // Power and load are there when their counters are, though the first reading has no rate.
  GpuReadings reported = **latest;
  const IgclLibrary::Telemetry& first = **previous;
  // A rate needs both a time counter and the counter it divides: energy for power, busy time for
  // load.
  if (first.seconds && first.energyJoules) reported.powerWatts = 0.0;
  if (first.seconds && first.busySeconds) reported.utilisationPercent = 0.0;
  // The GPU's position in the IGCL list, used only in the source text.
  const auto index = std::to_string(found - gpus.begin());
  AddGpuReadings(device, latest, reported, "IGCL GPU " + index + " (driver power telemetry)");
  return !device.sensors.empty();
}

std::string LuidText(const AdapterLuid& luid) {
  // The longest text is "0x" plus 8 digits, "_0x" plus 8 digits and the terminator, 22 bytes, well
  // within 40.
  char text[40];
  // A LUID of 0x1A and 0 gives "0x0000001A_0x00000000", zero-padded to a fixed width.
  std::snprintf(text, sizeof text, "0x%08X_0x%08X", static_cast<unsigned>(luid.first),
                static_cast<unsigned>(luid.second));
  return text;
}

void AddEngineLoad(Context& context, Device& device, AdapterLuid luid,
                   std::optional<std::size_t> engines) {
  // Without the engine counter the adapter gets no load sensor at all.
  if (!engines) return;
  auto pdh = context.pdh;
  Add(
      device, sdk::kSensorUtilisation, "GPU",
      [pdh, engines, luid]() -> std::optional<double> {
        // GpuLoadByAdapter groups the instances by adapter, and an adapter absent from this
        // cycle's values reads nothing.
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
  // Without adapters there is nothing to attach GPU sensors to, so not even the program sensors
  // are added.
  if (adapters.empty()) {
    context.Note(sdk::kClassDisplayAdapter, 0, "DXGI lists no hardware graphics adapter");
    return {};
  }
  // The loader shows the last adapter with readings: integrated GPUs first, the discrete
  // ones (their own memory) after.
  std::stable_sort(adapters.begin(), adapters.end(), [](const auto& a, const auto& b) {
    // Discrete means a non-Intel adapter with at least 512 MiB (512 << 20 = 536870912 bytes) of
    // its own memory.
    const auto discrete = [](const windows::GraphicsAdapter& one) {
      return one.vendorId != windows::kVendorIntel && one.dedicatedMemory >= (512u << 20);
    };
    // This orders integrated adapters before discrete ones, and stable_sort keeps the DXGI order
    // within each group.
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
  // The tried flags open each library at most once, and only when an adapter of its vendor
  // appears; a failed open is not retried for the next adapter.
  bool nvmlTried = false;
  // Each vendor count rises with each of that vendor's adapters, even one without readings, so the
  // next adapter lines up with the library's next GPU.
  int nvidiaIndex = 0;
  std::shared_ptr<AdlLibrary> adl;
  bool adlTried = false;
  int amdIndex = 0;
  std::shared_ptr<IgclLibrary> igcl;
  bool igclTried = false;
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
        // Counts as library-served only when at least one sensor was added.
        vendorLibrary = !device.sensors.empty();
      } else {
        context.Note(sdk::kClassDisplayAdapter, 0,
                     "NVIDIA GPU " + adapter.name + ": nvml.dll (NVML) not found; no readings");
      }
      ++nvidiaIndex;
    } else if (adapter.vendorId == windows::kVendorAmd) {
      if (!adlTried) {
        adlTried = true;
        adl = AdlLibrary::Open();
      }
      if (adl) {
        vendorLibrary = AddAmdSensors(context, device, adl, amdIndex);
      } else {
        context.Note(sdk::kClassDisplayAdapter, 0,
                     "AMD GPU " + adapter.name +
                         ": atiadlxx.dll (ADL) not found; temperature, clock, fan and power "
                         "come from HWiNFO or LibreHardwareMonitor when one runs");
      }
      ++amdIndex;
    } else if (adapter.vendorId == windows::kVendorIntel) {
      if (!igclTried) {
        igclTried = true;
        igcl = IgclLibrary::Open();
      }
      // When the library failed to open, AddIntelSensors is not called, because the && stops at
      // the empty igcl.
      vendorLibrary = igcl && AddIntelSensors(context, device, igcl, adapter.luid);
      if (!vendorLibrary) {
        context.Note(
            sdk::kClassDisplayAdapter, 0,
            "Intel GPU " + adapter.name +
                (igcl ? ": IGCL does not report it" : ": ControlLib.dll (IGCL) not found") +
                "; its load comes from the GPU engine counters");
      }
    }
    // The engine load is used only where no vendor library gave readings.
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
  // One hook refreshes the sensor programs' data and collects the PDH counters when due; pdh may
  // be null when PDH could not be opened.
  output.hooks.push_back([programs, pdh](std::chrono::nanoseconds now) {
    programs->Refresh(now);
    if (pdh) pdh->CollectIfDue(now);
  });
  // The GPU and source settings are only noted here, not applied.
  if (!settings.gpu.empty() || !settings.sources.empty()) {
    context.Note(0, 0, "the GPU and source choices of Setting.ini apply on Linux only");
  }
  std::vector<Device> found;
  // The devices come in a fixed order: processor, mainboard, then the display adapters in their
  // sorted order.
  found.push_back(BuildProcessor(context));
  found.push_back(BuildMainboard(context));
  for (Device& device : BuildDisplayAdapters(context)) found.push_back(std::move(device));
  return found;
}

std::chrono::nanoseconds TimeAsleep() {
  // The tick count runs on through sleep, the unbiased interrupt time stops.
  ULONGLONG unbiased = 0;
  ::QueryUnbiasedInterruptTime(&unbiased);
  // GetTickCount64 gives milliseconds that keep counting through sleep; the unbiased interrupt
  // time counts 100 ns units while awake.
  const auto total = std::chrono::milliseconds(::GetTickCount64());
  // Multiplying by 100 turns 100 ns units into nanoseconds: 90,000,000,000 units is 9,000 s, so a
  // total of 10,000 s gives 1,000 s asleep.
  const auto awake = std::chrono::nanoseconds(unbiased * 100);
  // The difference is floored at 0, so rounding between the two clocks never yields a negative
  // sleep.
  return total > awake ? std::chrono::duration_cast<std::chrono::nanoseconds>(total - awake)
                       : std::chrono::nanoseconds(0);
}

}  // namespace quarnel::provider
