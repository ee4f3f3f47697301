// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_builders.h"
#include "energy_power.h"
#include "sdk_abi.h"
#include "sensor_reads.h"
#include "sysfs_file.h"
#include "value_parser.h"

namespace quarnel::provider {
namespace fs = std::filesystem;
namespace {

bool IsDisplayController(const fs::path& pciDevice) {
  // A missing or unreadable class file counts as not a display controller. Only the base class
  // byte is checked, so every subclass of 0x03 passes.
  const auto text = ReadTextOnce(pciDevice / "class", 64);
  if (!text) return false;
  const std::string_view value = Trim(*text);
  // "0x030000" VGA, "0x030200" 3D controller, "0x038000" other display controller.
  return value.size() == 8 && value.substr(0, 4) == "0x03";
}

std::string DriverOf(const fs::path& pciDevice) {
  std::error_code error;
  // The link's last component names the bound driver, for example ".../drivers/amdgpu" gives
  // "amdgpu". An empty result means no driver is bound, and BuildDisplayAdapters notes that case.
  const fs::path target = fs::read_symlink(pciDevice / "driver", error);
  return error ? std::string() : target.filename().string();
}

std::string DatabaseName(const fs::path& root, const std::string& slot) {
  // The udev record for a PCI slot is named "+pci:" followed by the slot. A missing record or
  // property gives an empty name, and the caller then falls back to the driver and slot.
  const auto record = ReadTextOnce(root / "run/udev/data" / ("+pci:" + slot));
  if (!record) return {};
  return UdevProperty(*record, "ID_MODEL_FROM_DATABASE").value_or(std::string());
}

// The lookup of an NVIDIA GPU's handle waits for the first reading made while the GPU is
// awake, so that a suspended GPU is not touched at start-up.
struct NvmlGpuRef {
  std::shared_ptr<NvmlLibrary> library;
  std::string slot;
  // Set before the first lookup, so a GPU the driver does not know (null result) is looked up only
  // once and never asked for again.
  bool looked = false;
  NvmlLibrary::Gpu* gpu = nullptr;
  NvmlLibrary::Gpu* Get() {
    if (!looked) {
      looked = true;
      gpu = library->FindGpu(slot);
    }
    return gpu;
  }
};

void AddNvidiaSensors(BuildContext& context, Device& device, const std::string& slot,
                      const std::shared_ptr<RuntimePower>& power, bool suspended) {
  auto library = context.Nvml();
  if (!library) {
    context.AddNote(sdk::kClassDisplayAdapter, 0,
                    "NVIDIA GPU " + slot + ": libnvidia-ml.so.1 (NVML) not found; no readings");
    return;
  }
  // One reference is shared by all of this GPU's sensor readers, so a single lookup serves them
  // all.
  auto ref = std::make_shared<NvmlGpuRef>(NvmlGpuRef{library, slot});
  // While awake, the lookup runs now so the name can be taken, and an unknown GPU gets no sensors.
  // While suspended, all sensors are added and the lookup waits for their first reading.
  if (!suspended) {
    NvmlLibrary::Gpu* gpu = ref->Get();
    if (gpu == nullptr) return;  // the driver does not know this GPU: nothing to read
    if (auto name = library->Name(gpu); name && !name->empty()) device.name = *name;
  }
  using Getter = std::optional<double> (NvmlLibrary::*)(NvmlLibrary::Gpu*) const;
  // Each sensor calls its NvmlLibrary getter through the shared reference. While the GPU handle is
  // null, the reading is absent rather than an error.
  const auto add = [&](int sensorClass, const char* name, Getter getter) {
    AddSensor(device, sensorClass, name,
              UnlessSuspended(power,
                              [ref, getter]() -> std::optional<double> {
                                NvmlLibrary::Gpu* gpu = ref->Get();
                                if (gpu == nullptr) return std::nullopt;
                                return (ref->library.get()->*getter)(gpu);
                              }),
              "NVML " + slot);
  };
  add(sdk::kSensorTemperature, "GPU", &NvmlLibrary::TemperatureCelsius);
  add(sdk::kSensorClock, "Graphics", &NvmlLibrary::GraphicsClockMhz);
  add(sdk::kSensorUtilisation, "GPU", &NvmlLibrary::UtilisationPercent);
  add(sdk::kSensorPower, "GPU", &NvmlLibrary::PowerWatts);
  // The fan sensor exists only when the library reports fan speed support.
  if (library->HasFanSpeed()) add(sdk::kSensorFan, "Fan", &NvmlLibrary::FanRpm);
}

std::optional<SensorRead> Guarded(const std::shared_ptr<RuntimePower>& power,
                                  std::optional<SensorRead> read) {
  // An absent read stays absent, so AddSensor adds nothing. Only a read that exists is wrapped
  // with the suspend check.
  if (!read) return std::nullopt;
  return UnlessSuspended(power, std::move(*read));
}

// amdgpu, nouveau, i915 and xe: the hwmon chip of the device and the drivers' own files.
void AddSysfsSensors(BuildContext& context, Device& device, const fs::path& pciDevice,
                     const std::shared_ptr<RuntimePower>& runtime) {
  const std::vector<HwmonChip> chips = ListHwmonChipsOf(pciDevice);
  // Only the device's first hwmon chip is used; any further chips are ignored.
  const HwmonChip* chip = chips.empty() ? nullptr : &chips.front();
  const auto file = [chip](const char* name) {
    return chip == nullptr ? fs::path() : chip->dir / name;
  };
  // The channel of a kind with one of labels, else channel 1 (unlabelled on older kernels).
  const auto channel = [chip](const char* kind, std::initializer_list<const char*> labels) {
    // A channel whose label matches is returned at once; otherwise channel 1 is kept as the
    // fallback. For example, temp labels edge (temp1), junction (temp2) and mem (temp3) give edge.
    // An empty label list, as for the fan, yields fan1 or nothing. The lambda dereferences chip
    // and is called only when chip is not null.
    std::optional<HwmonChannel> first;
    for (const HwmonChannel& one : HwmonChannelList(*chip, kind)) {
      for (const char* label : labels) {
        if (one.label == label) return std::optional<HwmonChannel>(one);
      }
      if (one.channel == 1) first = one;
    }
    return first;
  };
  const auto add = [&](int sensorClass, const char* name, const std::optional<HwmonChannel>& one,
                       double divisor) {
    if (!one) return;
    AddSensor(device, sensorClass, name, Guarded(runtime, ScaledFileRead(one->input, divisor)),
              DescribeChannel(*chip, *one));
  };
  if (chip != nullptr) {
    // hwmon gives temperatures in millidegrees and clocks in Hz, while fans come as RPM. So 45000
    // becomes 45 °C and 1800000000 Hz becomes 1800 MHz.
    add(sdk::kSensorTemperature, "GPU", channel("temp", {"edge"}), 1000.0);
    add(sdk::kSensorFan, "Fan", channel("fan", {}), 1.0);
    add(sdk::kSensorClock, "Graphics", channel("freq", {"sclk"}), 1e6);
  }
  // Intel: i915's drm card file, or xe's per-tile one.
  for (const fs::path& card : ListFolder(pciDevice / "drm")) {
    // Only the first folder entry whose name begins with "card" is tried; the loop stops after it.
    if (card.filename().string().rfind("card", 0) != 0) continue;
    AddSensor(device, sdk::kSensorClock, "Graphics",
              Guarded(runtime, ScaledFileRead(card / "gt_act_freq_mhz", 1.0)),
              (card / "gt_act_freq_mhz").string());
    break;
  }
  // xe's per-tile clock file is tried as well. Each path becomes a sensor only when its read is
  // present.
  AddSensor(device, sdk::kSensorClock, "Graphics",
            Guarded(runtime, ScaledFileRead(pciDevice / "tile0/gt0/freq0/act_freq", 1.0)),
            (pciDevice / "tile0/gt0/freq0/act_freq").string());
  AddSensor(device, sdk::kSensorUtilisation, "GPU",
            Guarded(runtime, ScaledFileRead(pciDevice / "gpu_busy_percent", 1.0)),
            (pciDevice / "gpu_busy_percent").string());
  if (chip == nullptr) return;
  // power1_average is preferred over power1_input, both in microwatts. The first present one is
  // used, and the return skips the energy fallback below.
  for (const char* name : {"power1_average", "power1_input"}) {
    auto power = ScaledFileRead(file(name), 1e6);
    if (!power) continue;
    const std::string label = HwmonLabel(*chip, "power", 1);
    AddSensor(device, sdk::kSensorPower, "GPU", Guarded(runtime, std::move(power)),
              chip->name + " " + (label.empty() ? "power1" : "\"" + label + "\"") + " " +
                  file(name).string());
    return;
  }
  // Intel's discrete cards report an energy counter only.
  auto energy = std::make_shared<SysfsFile>(file("energy1_input"));
  if (!energy->IsOpen()) return;
  // No wrap range is given, so a counter that goes backwards clears the figure instead of being
  // taken as a wrap.
  auto rate = std::make_shared<EnergyPower>(std::nullopt);
  // After the machine slept, the rate forgets its last sample, so the time asleep does not enter
  // the average.
  context.AddRestartHook([rate] { rate->Restart(); });
  context.AddRefreshHook(
      [energy, rate, runtime, asker = runtime->AddAsker()](std::chrono::nanoseconds now) {
        // The file is not read while the rate is not due, or while the GPU is suspended by this
        // asker's account.
        if (!rate->IsDue(now) || runtime->Suspended(asker)) return;
        const auto text = energy->Read(64);
        const auto value = text ? ParseInteger(*text) : std::nullopt;
        // A negative or unparsable value counts as a failure, and the reading is absent until the
        // next good window.
        if (value && *value >= 0) {
          rate->AddSample(static_cast<std::uint64_t>(*value), now);
        } else {
          rate->AddFailure();
        }
      });
  // Reports the watts the refresh hook last computed; it stays absent until two samples a rate
  // window apart exist.
  AddSensor(device, sdk::kSensorPower, "GPU",
            UnlessSuspended(runtime, [rate] { return rate->Watts(); }),
            chip->name + " energy1 " + file("energy1_input").string());
}

// An integrated GPU: Intel's on the root bus, or an AMD APU, whose hwmon alone reports the
// northbridge voltage (vddnb). Its label is a fixed text, so reading it never wakes the GPU.
bool IsIntegrated(const fs::path& pciDevice, const std::string& driver, const std::string& slot) {
  // For example, "0000:00:02.0" counts as integrated, while "0000:03:00.0" is a discrete card.
  if (driver == "i915" || driver == "xe") return slot.rfind("0000:00:", 0) == 0;
  if (driver != "amdgpu") return false;
  // For amdgpu, any of the device's chips with an "in" channel labelled vddnb marks an APU.
  for (const HwmonChip& chip : ListHwmonChipsOf(pciDevice)) {
    for (const HwmonChannel& channel : HwmonChannelList(chip, "in")) {
      if (channel.label == "vddnb") return true;
    }
  }
  return false;
}

}  // namespace

// The loader shows the later adapter that has a reading, so the order is the choice: the
// integrated GPUs first, the discrete ones after them (shown while awake; a suspended one
// is not read, and the integrated one's readings stay), and a GPU the user pinned last,
// alone with sensors.
std::vector<Device> BuildDisplayAdapters(BuildContext& context) {
  struct Found {
    Device device;
    std::string slot;
    bool integrated;
  };
  std::vector<Found> adapters;
  const std::string& pinned = context.Settings().gpu;
  bool pinnedFound = false;
  // This first pass only learns whether the pinned slot exists, before any adapter is read. The
  // second pass can then skip the others, or keep the automatic choice when the pin names no
  // adapter.
  for (const fs::path& entry : ListFolder(context.Root() / "sys/bus/pci/devices")) {
    if (!IsDisplayController(entry)) continue;
    const std::string slot = entry.filename().string();
    pinnedFound |= slot == pinned;
  }
  // The warning is given only when a pin was set but matched no display controller.
  if (!pinned.empty() && !pinnedFound) {
    context.AddNote(sdk::kClassDisplayAdapter, 0,
                    "GPU=" + pinned + ": no such graphics adapter; the automatic choice stays",
                    true);
  }
  for (const fs::path& entry : ListFolder(context.Root() / "sys/bus/pci/devices")) {
    if (!IsDisplayController(entry)) continue;
    const std::string slot = entry.filename().string();
    const std::string driver = DriverOf(entry);
    Device device;
    device.deviceClass = sdk::kClassDisplayAdapter;
    device.name = DatabaseName(context.Root(), slot);
    // When the pin is found, every other adapter is still listed by name but gets no sensors.
    if (pinnedFound && slot != pinned) {
      context.AddNote(sdk::kClassDisplayAdapter, 0, "GPU " + slot + " not read: GPU=" + pinned);
    } else {
      auto power = context.RuntimePowerOf(entry / "power/runtime_status");
      // Suspension is read once here to choose the note and whether NVML looks up the GPU now.
      const bool suspended = power->SuspendedNow();
      if (suspended) {
        context.AddNote(sdk::kClassDisplayAdapter, 0,
                        "GPU " + slot + " is suspended; it is not read until it wakes");
      }
      if (driver == "nvidia") {
        AddNvidiaSensors(context, device, slot, power, suspended);
      } else if (!driver.empty()) {
        AddSysfsSensors(context, device, entry, power);
      } else {
        context.AddNote(sdk::kClassDisplayAdapter, 0, "GPU " + slot + " has no driver bound");
      }
    }
    // The fallback name is, for example, "amdgpu 0000:03:00.0", or only the slot when no driver is
    // bound.
    if (device.name.empty()) device.name = driver.empty() ? slot : driver + " " + slot;
    const bool integrated = IsIntegrated(entry, driver, slot);
    adapters.push_back({std::move(device), slot, integrated});
  }
  if (adapters.empty()) {
    context.AddNote(sdk::kClassDisplayAdapter, 0, "no graphics adapter (GPU) on the PCI bus");
  }
  // The ranks are integrated 0, discrete 1 and pinned 2. stable_sort keeps the PCI listing order
  // within a rank, so two discrete cards stay in bus order.
  std::stable_sort(adapters.begin(), adapters.end(), [&pinned](const Found& a, const Found& b) {
    const auto rank = [&pinned](const Found& found) {
      return found.slot == pinned ? 2 : found.integrated ? 0 : 1;
    };
    return rank(a) < rank(b);
  });
  std::vector<Device> devices;
  for (Found& found : adapters) devices.push_back(std::move(found.device));
  return devices;
}

}  // namespace quarnel::provider
