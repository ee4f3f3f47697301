// SPDX-License-Identifier: GPL-3.0-or-later
#include "adl_library.h"

#include <windows.h>

#include <array>
#include <cstdlib>
#include <set>

#include "driver_library_files.h"

namespace quarnel::provider {

// The library's own types and signatures (as its public SDK header declares them), so each
// entry point is called with exactly the arguments it expects.
namespace adl {
inline constexpr int kOk = 0;
inline constexpr int kMaxPath = 256;
inline constexpr int kVendorAmd = 0x1002;
using Context = void*;
using Allocate = void*(__stdcall*)(int);

struct AdapterInfo {  // the Windows variant
  int size;
  int adapterIndex;
  char udid[kMaxPath];
  int busNumber;
  int deviceNumber;
  int functionNumber;
  int vendorId;
  char adapterName[kMaxPath];
  char displayName[kMaxPath];
  int present;
  int exist;
  char driverPath[kMaxPath];
  char driverPathExt[kMaxPath];
  char pnpString[kMaxPath];
  int osDisplayIndex;
};

inline constexpr int kLogMaxSensors = 256;
struct SingleSensorData {
  int supported;
  int value;
};
struct LogDataOutput {
  int size;
  SingleSensorData sensors[kLogMaxSensors];
};
// Indices into the log: its sensor ids.
inline constexpr int kGraphicsClock = 1;        // MHz
inline constexpr int kEdgeTemperature = 8;      // degrees Celsius
inline constexpr int kFanRpm = 14;              // RPM
inline constexpr int kGraphicsActivity = 19;    // per cent
inline constexpr int kAsicPower = 23;           // W
inline constexpr int kHotspotTemperature = 27;  // degrees Celsius
inline constexpr int kBoardPower = 73;          // W, newer GPUs only
static_assert(sizeof(AdapterInfo) == 1572);
static_assert(sizeof(LogDataOutput) == 2052);
}  // namespace adl

struct AdlLibrary::Api {
  int (*create)(adl::Allocate, int, adl::Context*);
  int (*destroy)(adl::Context);
  int (*adapterCount)(adl::Context, int*);
  int (*adapterInfo)(adl::Context, adl::AdapterInfo*, int);
  int (*log)(adl::Context, int, adl::LogDataOutput*);
};

namespace {

// The library allocates the memory of its answers with the caller's function; none of the
// entry points used here hands any back, but the context requires one.
void* __stdcall Allocate(int bytes) {
  return bytes > 0 ? std::malloc(static_cast<std::size_t>(bytes)) : nullptr;
}

}  // namespace

std::shared_ptr<AdlLibrary> AdlLibrary::Open() {
  std::unique_ptr<LoadableLibrary> module = LoadableLibrary::OpenFirst(
      windows::DriverLibraryFiles(L"QUARNEL_ADL_LIBRARY", L"atiadlxx.dll"));
  if (!module) return nullptr;
  auto api = std::make_unique<Api>();
  FetchSymbol(*module, "ADL2_Main_Control_Create", api->create);
  FetchSymbol(*module, "ADL2_Main_Control_Destroy", api->destroy);
  FetchSymbol(*module, "ADL2_Adapter_NumberOfAdapters_Get", api->adapterCount);
  FetchSymbol(*module, "ADL2_Adapter_AdapterInfo_Get", api->adapterInfo);
  FetchSymbol(*module, "ADL2_New_QueryPMLogData_Get", api->log);
  if (api->create == nullptr || api->destroy == nullptr || api->adapterCount == nullptr ||
      api->adapterInfo == nullptr || api->log == nullptr) {
    return nullptr;
  }
  adl::Context context = nullptr;
  // 1: only adapters with a display connected or able to have one, as Windows lists them.
  if (api->create(Allocate, 1, &context) != adl::kOk || context == nullptr) return nullptr;
  std::shared_ptr<AdlLibrary> library(new AdlLibrary(std::move(module), std::move(api), context));
  library->ListGpus();
  return library;
}

AdlLibrary::AdlLibrary(std::unique_ptr<LoadableLibrary> module, std::unique_ptr<Api> api,
                       void* context)
    : module_(std::move(module)), api_(std::move(api)), context_(context) {}

AdlLibrary::~AdlLibrary() { api_->destroy(context_); }

void AdlLibrary::ListGpus() {
  int count = 0;
  if (api_->adapterCount(context_, &count) != adl::kOk || count <= 0 || count > 256) return;
  std::vector<adl::AdapterInfo> adapters(static_cast<std::size_t>(count));
  for (adl::AdapterInfo& adapter : adapters) adapter.size = sizeof(adl::AdapterInfo);
  const int bytes = static_cast<int>(adapters.size() * sizeof(adl::AdapterInfo));
  if (api_->adapterInfo(context_, adapters.data(), bytes) != adl::kOk) return;
  std::set<int> buses;
  for (adl::AdapterInfo& adapter : adapters) {
    if (adapter.vendorId != adl::kVendorAmd || !buses.insert(adapter.busNumber).second) continue;
    adapter.adapterName[adl::kMaxPath - 1] = '\0';
    gpus_.push_back({adapter.adapterIndex, adapter.adapterName});
  }
}

std::optional<GpuReadings> AdlLibrary::Read(int adapterIndex) const {
  auto log = std::make_unique<adl::LogDataOutput>();
  log->size = sizeof(adl::LogDataOutput);
  if (api_->log(context_, adapterIndex, log.get()) != adl::kOk) return std::nullopt;
  const auto value = [&log](int sensor) -> std::optional<double> {
    const adl::SingleSensorData& data = log->sensors[sensor];
    if (data.supported == 0) return std::nullopt;
    return data.value;
  };
  const auto first = [](std::optional<double> a, std::optional<double> b) { return a ? a : b; };
  GpuReadings readings;
  // The edge sensor is the one other tools call "GPU temperature"; a few GPUs report only
  // the hotspot.
  readings.temperatureCelsius =
      first(value(adl::kEdgeTemperature), value(adl::kHotspotTemperature));
  readings.graphicsClockMhz = value(adl::kGraphicsClock);
  readings.utilisationPercent = value(adl::kGraphicsActivity);
  readings.powerWatts = first(value(adl::kBoardPower), value(adl::kAsicPower));
  // A fan at rest reports 0 RPM: a true reading, kept.
  readings.fanRpm = value(adl::kFanRpm);
  return readings;
}

}  // namespace quarnel::provider
