// SPDX-License-Identifier: GPL-3.0-or-later
#include "nvml_library.h"

#include <algorithm>
#include <array>

namespace quarnel::provider {

// The library's own types and signatures (as its public header declares them), so each entry
// point is called with exactly the arguments it expects.
namespace nvml {
using Return = int;
using Device = NvmlLibrary::Gpu*;
inline constexpr Return kSuccess = 0;
inline constexpr int kTemperatureGpu = 0;
inline constexpr int kClockGraphics = 0;
struct Utilization {
  unsigned int gpu;
  unsigned int memory;
};
struct FanSpeedInfo {
  unsigned int version;
  unsigned int fan;
  unsigned int speed;
};
// The version word keeps the struct's size in its low bits and version 1 from bit 24 up; with
// 4-byte unsigned int that is 12 | (1 << 24) = 16777228.
inline constexpr unsigned int kFanSpeedInfoVersion1 =
    static_cast<unsigned int>(sizeof(FanSpeedInfo)) | (1u << 24);
inline constexpr unsigned int kNameLength = 96;
}  // namespace nvml

// Any pointer stays null when its symbol is absent from the loaded file; only the three checked in
// Open are required, and every reader checks its own pointer before calling it.
struct NvmlLibrary::Api {
  nvml::Return (*init)();
  nvml::Return (*shutdown)();
  nvml::Return (*handleByPciBusId)(const char*, nvml::Device*);
  nvml::Return (*count)(unsigned int*);
  nvml::Return (*handleByIndex)(unsigned int, nvml::Device*);
  nvml::Return (*name)(nvml::Device, char*, unsigned int);
  nvml::Return (*temperature)(nvml::Device, int, unsigned int*);
  nvml::Return (*clockInfo)(nvml::Device, int, unsigned int*);
  nvml::Return (*utilization)(nvml::Device, nvml::Utilization*);
  nvml::Return (*powerUsage)(nvml::Device, unsigned int*);
  // Fan speed in RPM exists only in newer drivers; the older call answers in per cent of
  // the maximum, which is not the unit the display shows, so it is not used.
  nvml::Return (*fanSpeedRpm)(nvml::Device, nvml::FanSpeedInfo*);
};

std::shared_ptr<NvmlLibrary> NvmlLibrary::Open() {
  std::unique_ptr<LoadableLibrary> module = LoadableLibrary::OpenFirst(NvmlLibraryFiles());
  if (!module) return nullptr;
  auto api = std::make_unique<Api>();
  FetchSymbol(*module, "nvmlInit_v2", api->init);
  FetchSymbol(*module, "nvmlShutdown", api->shutdown);
  FetchSymbol(*module, "nvmlDeviceGetHandleByPciBusId_v2", api->handleByPciBusId);
  FetchSymbol(*module, "nvmlDeviceGetCount_v2", api->count);
  FetchSymbol(*module, "nvmlDeviceGetHandleByIndex_v2", api->handleByIndex);
  FetchSymbol(*module, "nvmlDeviceGetName", api->name);
  FetchSymbol(*module, "nvmlDeviceGetTemperature", api->temperature);
  FetchSymbol(*module, "nvmlDeviceGetClockInfo", api->clockInfo);
  FetchSymbol(*module, "nvmlDeviceGetUtilizationRates", api->utilization);
  FetchSymbol(*module, "nvmlDeviceGetPowerUsage", api->powerUsage);
  FetchSymbol(*module, "nvmlDeviceGetFanSpeedRPM", api->fanSpeedRpm);
  // Without init, shutdown and the PCI lookup the object is useless, so it is not built and the
  // loaded module is released with it.
  if (api->init == nullptr || api->shutdown == nullptr || api->handleByPciBusId == nullptr) {
    return nullptr;
  }
  // The constructor is private, so std::make_shared cannot reach it and the object is built with
  // new.
  return std::shared_ptr<NvmlLibrary>(new NvmlLibrary(std::move(module), std::move(api)));
}

NvmlLibrary::NvmlLibrary(std::unique_ptr<LoadableLibrary> module, std::unique_ptr<Api> api)
    : module_(std::move(module)), api_(std::move(api)) {}

NvmlLibrary::~NvmlLibrary() {
  // Shutdown pairs only with an init that succeeded; an empty initialised_ (never tried) or false
  // (init failed) calls nothing.
  if (initialised_.value_or(false)) api_->shutdown();
}

bool NvmlLibrary::EnsureInitialised() {
  // An empty optional means init was never tried; its result is kept, so a failed init is not
  // retried on later calls.
  if (!initialised_) initialised_ = api_->init() == nvml::kSuccess;
  return *initialised_;
}

NvmlLibrary::Gpu* NvmlLibrary::FindGpu(const std::string& pciAddress) {
  if (!EnsureInitialised()) return nullptr;
  nvml::Device device = nullptr;
  // No null check is needed here: Open refuses a library without this entry point.
  if (api_->handleByPciBusId(pciAddress.c_str(), &device) != nvml::kSuccess) return nullptr;
  return device;
}

int NvmlLibrary::GpuCount() {
  unsigned int count = 0;
  // The count pointer is checked before EnsureInitialised so a library lacking it is never
  // initialised just to be asked.
  if (api_->count == nullptr || !EnsureInitialised() || api_->count(&count) != nvml::kSuccess) {
    return 0;
  }
  // The library's count is capped: 100 reported GPUs give 64.
  return static_cast<int>(std::min(count, 64u));
}

NvmlLibrary::Gpu* NvmlLibrary::GpuAt(int index) {
  // A negative index is rejected before the cast, where -1 would become a huge unsigned index.
  if (api_->handleByIndex == nullptr || index < 0 || !EnsureInitialised()) return nullptr;
  nvml::Device device = nullptr;
  if (api_->handleByIndex(static_cast<unsigned int>(index), &device) != nvml::kSuccess) {
    return nullptr;
  }
  return device;
}

bool NvmlLibrary::HasFanSpeed() const { return api_->fanSpeedRpm != nullptr; }

std::optional<std::string> NvmlLibrary::Name(Gpu* gpu) const {
  if (api_->name == nullptr) return std::nullopt;
  // The buffer starts zeroed and holds at most 95 characters of name plus a terminator.
  std::array<char, nvml::kNameLength> buffer{};
  if (api_->name(gpu, buffer.data(), nvml::kNameLength) != nvml::kSuccess) return std::nullopt;
  // The last byte is forced to NUL so that a name filling all 96 bytes still ends inside the
  // array.
  buffer.back() = '\0';
  return std::string(buffer.data());
}

// Unlike FindGpu and GpuAt, the readers do not initialise the library; the handle passed in must
// come from those calls.
std::optional<double> NvmlLibrary::TemperatureCelsius(Gpu* gpu) const {
  unsigned int value = 0;
  if (api_->temperature == nullptr ||
      api_->temperature(gpu, nvml::kTemperatureGpu, &value) != nvml::kSuccess) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> NvmlLibrary::GraphicsClockMhz(Gpu* gpu) const {
  unsigned int value = 0;
  if (api_->clockInfo == nullptr ||
      api_->clockInfo(gpu, nvml::kClockGraphics, &value) != nvml::kSuccess) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> NvmlLibrary::UtilisationPercent(Gpu* gpu) const {
  nvml::Utilization value{};
  if (api_->utilization == nullptr || api_->utilization(gpu, &value) != nvml::kSuccess) {
    return std::nullopt;
  }
  return value.gpu;
}

std::optional<double> NvmlLibrary::PowerWatts(Gpu* gpu) const {
  unsigned int milliwatts = 0;
  if (api_->powerUsage == nullptr || api_->powerUsage(gpu, &milliwatts) != nvml::kSuccess) {
    return std::nullopt;
  }
  // The library reports milliwatts: 45250 gives 45.25 W.
  return milliwatts / 1000.0;
}

std::optional<double> NvmlLibrary::FanRpm(Gpu* gpu) const {
  // The version must be filled in before the call, which reads it to know the struct's layout;
  // only speed is read back.
  nvml::FanSpeedInfo info{nvml::kFanSpeedInfoVersion1, 0, 0};
  if (api_->fanSpeedRpm == nullptr || api_->fanSpeedRpm(gpu, &info) != nvml::kSuccess) {
    return std::nullopt;
  }
  return info.speed;
}

}  // namespace quarnel::provider
