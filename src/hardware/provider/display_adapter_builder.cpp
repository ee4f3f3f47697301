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
  const auto text = ReadTextOnce(pciDevice / "class", 64);
  if (!text) return false;
  const std::string_view value = Trim(*text);
  // "0x030000" VGA, "0x030200" 3D controller, "0x038000" other display controller.
  return value.size() == 8 && value.substr(0, 4) == "0x03";
}

std::string DriverOf(const fs::path& pciDevice) {
  std::error_code error;
  const fs::path target = fs::read_symlink(pciDevice / "driver", error);
  return error ? std::string() : target.filename().string();
}

std::string DatabaseName(const fs::path& root, const std::string& slot) {
  const auto record = ReadTextOnce(root / "run/udev/data" / ("+pci:" + slot));
  if (!record) return {};
  return UdevProperty(*record, "ID_MODEL_FROM_DATABASE").value_or(std::string());
}

// The lookup of an NVIDIA GPU's handle waits for the first reading made while the GPU is
// awake, so that a suspended GPU is not touched at start-up.
struct NvmlGpuRef {
  std::shared_ptr<NvmlLibrary> library;
  std::string slot;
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
                      const std::shared_ptr<SysfsFile>& status) {
  auto library = context.Nvml();
  if (!library) return;
  auto ref = std::make_shared<NvmlGpuRef>(NvmlGpuRef{library, slot});
  if (!IsRuntimeSuspended(*status)) {
    NvmlLibrary::Gpu* gpu = ref->Get();
    if (gpu == nullptr) return;  // the driver does not know this GPU: nothing to read
    if (auto name = library->Name(gpu); name && !name->empty()) device.name = *name;
  }
  using Getter = std::optional<double> (NvmlLibrary::*)(NvmlLibrary::Gpu*) const;
  const auto add = [&](int sensorClass, const char* name, Getter getter) {
    AddSensor(device, sensorClass, name,
              UnlessSuspended(status, [ref, getter]() -> std::optional<double> {
                NvmlLibrary::Gpu* gpu = ref->Get();
                if (gpu == nullptr) return std::nullopt;
                return (ref->library.get()->*getter)(gpu);
              }));
  };
  add(sdk::kSensorTemperature, "GPU", &NvmlLibrary::TemperatureCelsius);
  add(sdk::kSensorClock, "Graphics", &NvmlLibrary::GraphicsClockMhz);
  add(sdk::kSensorUtilisation, "GPU", &NvmlLibrary::UtilisationPercent);
  add(sdk::kSensorPower, "GPU", &NvmlLibrary::PowerWatts);
  if (library->HasFanSpeed()) add(sdk::kSensorFan, "Fan", &NvmlLibrary::FanRpm);
}

std::optional<SensorRead> Guarded(const std::shared_ptr<SysfsFile>& status,
                                  std::optional<SensorRead> read) {
  if (!read) return std::nullopt;
  return UnlessSuspended(status, std::move(*read));
}

// amdgpu, nouveau, i915 and xe: the hwmon chip of the device and the drivers' own files.
void AddSysfsSensors(BuildContext& context, Device& device, const fs::path& pciDevice,
                     const std::shared_ptr<SysfsFile>& status) {
  const std::vector<HwmonChip> chips = ListHwmonChipsOf(pciDevice);
  const HwmonChip* chip = chips.empty() ? nullptr : &chips.front();
  const auto file = [chip](const char* name) {
    return chip == nullptr ? fs::path() : chip->dir / name;
  };
  if (chip != nullptr) {
    AddSensor(device, sdk::kSensorTemperature, "GPU",
              Guarded(status, ScaledFileRead(file("temp1_input"), 1000.0)));
    AddSensor(device, sdk::kSensorFan, "Fan",
              Guarded(status, ScaledFileRead(file("fan1_input"), 1.0)));
    AddSensor(device, sdk::kSensorClock, "Graphics",
              Guarded(status, ScaledFileRead(file("freq1_input"), 1e6)));
  }
  // Intel: i915's drm card file, or xe's per-tile one.
  for (const fs::path& card : ListFolder(pciDevice / "drm")) {
    if (card.filename().string().rfind("card", 0) != 0) continue;
    AddSensor(device, sdk::kSensorClock, "Graphics",
              Guarded(status, ScaledFileRead(card / "gt_act_freq_mhz", 1.0)));
    break;
  }
  AddSensor(device, sdk::kSensorClock, "Graphics",
            Guarded(status, ScaledFileRead(pciDevice / "tile0/gt0/freq0/act_freq", 1.0)));
  AddSensor(device, sdk::kSensorUtilisation, "GPU",
            Guarded(status, ScaledFileRead(pciDevice / "gpu_busy_percent", 1.0)));
  if (chip == nullptr) return;
  auto power = ScaledFileRead(file("power1_average"), 1e6);
  if (!power) power = ScaledFileRead(file("power1_input"), 1e6);
  if (power) {
    AddSensor(device, sdk::kSensorPower, "GPU", Guarded(status, std::move(power)));
    return;
  }
  // Intel's discrete cards report an energy counter only.
  auto energy = std::make_shared<SysfsFile>(file("energy1_input"));
  if (!energy->IsOpen()) return;
  auto rate = std::make_shared<EnergyPower>(std::nullopt);
  context.AddRefreshHook([energy, rate, status](std::chrono::nanoseconds now) {
    if (!rate->IsDue(now) || IsRuntimeSuspended(*status)) return;
    const auto text = energy->Read(64);
    const auto value = text ? ParseInteger(*text) : std::nullopt;
    if (value && *value >= 0) {
      rate->AddSample(static_cast<std::uint64_t>(*value), now);
    } else {
      rate->AddFailure();
    }
  });
  AddSensor(device, sdk::kSensorPower, "GPU",
            UnlessSuspended(status, [rate] { return rate->Watts(); }));
}

}  // namespace

std::vector<Device> BuildDisplayAdapters(BuildContext& context) {
  std::vector<Device> adapters;
  for (const fs::path& entry : ListFolder(context.Root() / "sys/bus/pci/devices")) {
    if (!IsDisplayController(entry)) continue;
    const std::string slot = entry.filename().string();
    const std::string driver = DriverOf(entry);
    auto status = std::make_shared<SysfsFile>(entry / "power/runtime_status");
    Device device;
    device.deviceClass = sdk::kClassDisplayAdapter;
    device.name = DatabaseName(context.Root(), slot);
    if (driver == "nvidia") {
      AddNvidiaSensors(context, device, slot, status);
    } else if (!driver.empty()) {
      AddSysfsSensors(context, device, entry, status);
    }
    if (device.name.empty()) device.name = driver.empty() ? slot : driver + " " + slot;
    adapters.push_back(std::move(device));
  }
  return adapters;
}

}  // namespace quarnel::provider
