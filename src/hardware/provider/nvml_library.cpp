// SPDX-License-Identifier: GPL-3.0-or-later
#include "nvml_library.h"

#include <dlfcn.h>

#include <array>
#include <cstdlib>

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
inline constexpr unsigned int kFanSpeedInfoVersion1 =
    static_cast<unsigned int>(sizeof(FanSpeedInfo)) | (1u << 24);
inline constexpr unsigned int kNameLength = 96;
}  // namespace nvml

struct NvmlLibrary::Api {
  nvml::Return (*init)();
  nvml::Return (*shutdown)();
  nvml::Return (*handleByPciBusId)(const char*, nvml::Device*);
  nvml::Return (*name)(nvml::Device, char*, unsigned int);
  nvml::Return (*temperature)(nvml::Device, int, unsigned int*);
  nvml::Return (*clockInfo)(nvml::Device, int, unsigned int*);
  nvml::Return (*utilization)(nvml::Device, nvml::Utilization*);
  nvml::Return (*powerUsage)(nvml::Device, unsigned int*);
  // Fan speed in RPM exists only in newer drivers; the older call answers in per cent of
  // the maximum, which is not the unit the display shows, so it is not used.
  nvml::Return (*fanSpeedRpm)(nvml::Device, nvml::FanSpeedInfo*);
};

namespace {
template <typename Fn>
void Fetch(void* module, const char* symbol, Fn& target) {
  target = reinterpret_cast<Fn>(::dlsym(module, symbol));
}
}  // namespace

std::shared_ptr<NvmlLibrary> NvmlLibrary::Open() {
  const char* file = std::getenv("QUARNEL_NVML_LIBRARY");
  if (file == nullptr || *file == '\0') file = "libnvidia-ml.so.1";
  void* module = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  auto api = std::make_unique<Api>();
  Fetch(module, "nvmlInit_v2", api->init);
  Fetch(module, "nvmlShutdown", api->shutdown);
  Fetch(module, "nvmlDeviceGetHandleByPciBusId_v2", api->handleByPciBusId);
  Fetch(module, "nvmlDeviceGetName", api->name);
  Fetch(module, "nvmlDeviceGetTemperature", api->temperature);
  Fetch(module, "nvmlDeviceGetClockInfo", api->clockInfo);
  Fetch(module, "nvmlDeviceGetUtilizationRates", api->utilization);
  Fetch(module, "nvmlDeviceGetPowerUsage", api->powerUsage);
  Fetch(module, "nvmlDeviceGetFanSpeedRPM", api->fanSpeedRpm);
  if (api->init == nullptr || api->shutdown == nullptr || api->handleByPciBusId == nullptr) {
    ::dlclose(module);
    return nullptr;
  }
  return std::shared_ptr<NvmlLibrary>(new NvmlLibrary(module, std::move(api)));
}

NvmlLibrary::NvmlLibrary(void* module, std::unique_ptr<Api> api)
    : module_(module), api_(std::move(api)) {}

NvmlLibrary::~NvmlLibrary() {
  if (initialised_.value_or(false)) api_->shutdown();
  ::dlclose(module_);
}

bool NvmlLibrary::EnsureInitialised() {
  if (!initialised_) initialised_ = api_->init() == nvml::kSuccess;
  return *initialised_;
}

NvmlLibrary::Gpu* NvmlLibrary::FindGpu(const std::string& pciAddress) {
  if (!EnsureInitialised()) return nullptr;
  nvml::Device device = nullptr;
  if (api_->handleByPciBusId(pciAddress.c_str(), &device) != nvml::kSuccess) return nullptr;
  return device;
}

bool NvmlLibrary::HasFanSpeed() const { return api_->fanSpeedRpm != nullptr; }

std::optional<std::string> NvmlLibrary::Name(Gpu* gpu) const {
  if (api_->name == nullptr) return std::nullopt;
  std::array<char, nvml::kNameLength> buffer{};
  if (api_->name(gpu, buffer.data(), nvml::kNameLength) != nvml::kSuccess) return std::nullopt;
  buffer.back() = '\0';
  return std::string(buffer.data());
}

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
  return milliwatts / 1000.0;
}

std::optional<double> NvmlLibrary::FanRpm(Gpu* gpu) const {
  nvml::FanSpeedInfo info{nvml::kFanSpeedInfoVersion1, 0, 0};
  if (api_->fanSpeedRpm == nullptr || api_->fanSpeedRpm(gpu, &info) != nvml::kSuccess) {
    return std::nullopt;
  }
  return info.speed;
}

}  // namespace quarnel::provider
