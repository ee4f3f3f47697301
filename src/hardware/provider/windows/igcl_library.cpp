// SPDX-License-Identifier: GPL-3.0-or-later
#include "igcl_library.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "driver_library_files.h"

namespace quarnel::provider {

// The library's own types and signatures (as its public header declares them), so each
// entry point is called with exactly the arguments it expects.
namespace igcl {
using Result = std::uint32_t;
inline constexpr Result kSuccess = 0;
// Major version in the upper 16 bits, minor in the lower: (1 << 16) | 1 is 65537.
inline constexpr std::uint32_t kImplVersion = (1u << 16) | 1u;  // 1.1
inline constexpr std::uint32_t kInitUseLevelZero = 1u << 0;     // the telemetry needs it

struct ApplicationId {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
// Open sets size to 36 bytes, as asserted below, and leaves version at 0.
struct InitArgs {
  std::uint32_t size;
  std::uint8_t version;
  std::uint32_t appVersion;
  std::uint32_t flags;
  std::uint32_t supportedVersion;
  ApplicationId applicationUid;
};

struct FirmwareVersion {
  std::uint64_t major;
  std::uint64_t minor;
  std::uint64_t build;
};
struct AdapterBdf {
  std::uint8_t bus;
  std::uint8_t device;
  std::uint8_t function;
};
inline constexpr int kNameLength = 100;
// deviceId is a buffer the caller supplies; ListGpus points it at a LUID of deviceIdSize bytes for
// the library to fill.
struct DeviceProperties {
  std::uint32_t size;
  std::uint8_t version;
  void* deviceId;  // the adapter's LUID on Windows
  std::uint32_t deviceIdSize;
  std::uint32_t deviceType;
  std::uint32_t supportedSubfunctions;
  std::uint64_t driverVersion;
  FirmwareVersion firmwareVersion;
  std::uint32_t pciVendorId;
  std::uint32_t pciDeviceId;
  std::uint32_t revisionId;
  std::uint32_t eusPerSubSlice;
  std::uint32_t subSlicesPerSlice;
  std::uint32_t slices;
  // Not guaranteed to end in a terminator; ListGpus writes one in the last byte before copying.
  char name[kNameLength];
  std::uint32_t adapterProperties;
  std::uint32_t frequency;
  std::uint16_t pciSubsystemId;
  std::uint16_t pciSubsystemVendorId;
  AdapterBdf adapterBdf;
  std::uint32_t xeCores;
  char reserved[108];
};

// Units and data types of a telemetry item.
inline constexpr std::uint32_t kUnitsMhz = 0;
inline constexpr std::uint32_t kUnitsCelsius = 5;
inline constexpr std::uint32_t kUnitsJoules = 6;
inline constexpr std::uint32_t kUnitsSeconds = 7;
inline constexpr std::uint32_t kUnitsRpm = 9;
// Enumerators count from 0 in this order, and ItemValue compares TelemetryItem::type against them,
// so the order must stay as declared.
enum DataType : std::uint32_t {
  kInt8,
  kUint8,
  kInt16,
  kUint16,
  kInt32,
  kUint32,
  kInt64,
  kUint64,
  kFloat,
  kDouble
};
union DataValue {
  std::int8_t i8;
  std::uint8_t u8;
  std::int16_t i16;
  std::uint16_t u16;
  std::int32_t i32;
  std::uint32_t u32;
  std::int64_t i64;
  std::uint64_t u64;
  float f;
  double d;
};
// Layout: supported at 0, units at 4, type at 8, padding to 16 for the 8-byte union, giving the
// asserted 24 bytes.
struct TelemetryItem {
  bool supported;
  std::uint32_t units;
  std::uint32_t type;
  DataValue value;
};
// 56 bytes: the bool and psuType fill 8, then two 24-byte items follow.
struct PsuInfo {
  bool supported;
  std::uint32_t psuType;
  TelemetryItem energyCounter;
  TelemetryItem voltage;
};
inline constexpr int kPsuCount = 5;
inline constexpr int kFanCount = 5;
// Size and version take 8 bytes, eight items end at 200, five bools and padding reach 208, seven
// items end at 376, five bools and padding reach 384, the asserted offset of
// totalCardEnergyCounter.
struct PowerTelemetry {
  std::uint32_t size;
  std::uint8_t version;
  TelemetryItem timeStamp;
  TelemetryItem gpuEnergyCounter;
  TelemetryItem gpuVoltage;
  TelemetryItem gpuCurrentClockFrequency;
  TelemetryItem gpuCurrentTemperature;
  TelemetryItem globalActivityCounter;
  TelemetryItem renderComputeActivityCounter;
  TelemetryItem mediaActivityCounter;
  bool gpuPowerLimited;
  bool gpuTemperatureLimited;
  bool gpuCurrentLimited;
  bool gpuVoltageLimited;
  bool gpuUtilizationLimited;
  TelemetryItem vramEnergyCounter;
  TelemetryItem vramVoltage;
  TelemetryItem vramCurrentClockFrequency;
  TelemetryItem vramCurrentEffectiveFrequency;
  TelemetryItem vramReadBandwidthCounter;
  TelemetryItem vramWriteBandwidthCounter;
  TelemetryItem vramCurrentTemperature;
  bool vramPowerLimited;
  bool vramTemperatureLimited;
  bool vramCurrentLimited;
  bool vramVoltageLimited;
  bool vramUtilizationLimited;
  TelemetryItem totalCardEnergyCounter;
  // After totalCardEnergyCounter ends at 408, five 56-byte PsuInfo reach 688, five fans 808, and
  // the nine later items the asserted 1024.
  PsuInfo psu[kPsuCount];
  TelemetryItem fanSpeed[kFanCount];
  // Items of the structure's later versions; asked for as version 0, they stay unset.
  TelemetryItem gpuVrTemp;
  TelemetryItem vramVrTemp;
  TelemetryItem saVrTemp;
  TelemetryItem gpuEffectiveClock;
  TelemetryItem gpuOverVoltagePercent;
  TelemetryItem gpuPowerPercent;
  TelemetryItem gpuTemperaturePercent;
  TelemetryItem vramReadBandwidth;
  TelemetryItem vramWriteBandwidth;
};
// The header's layout on 64-bit Windows.
static_assert(sizeof(InitArgs) == 36);
static_assert(sizeof(DeviceProperties) == 320);
static_assert(sizeof(TelemetryItem) == 24);
static_assert(offsetof(PowerTelemetry, totalCardEnergyCounter) == 384);
static_assert(sizeof(PowerTelemetry) == 1024);
}  // namespace igcl

// Open fills each pointer from the matching exported name and calls none of them unless all five
// are non-null.
struct IgclLibrary::Api {
  igcl::Result (*init)(igcl::InitArgs*, void**);
  igcl::Result (*close)(void*);
  igcl::Result (*enumerate)(void*, std::uint32_t*, void**);
  igcl::Result (*properties)(void*, igcl::DeviceProperties*);
  igcl::Result (*telemetry)(void*, igcl::PowerTelemetry*);
};

namespace {

// Quarnel's own application id for the library.
constexpr igcl::ApplicationId kApplicationId = {
    0x5175726e, 0x656c, 0x4770, {0x8a, 0x2b, 0x51, 0x75, 0x61, 0x72, 0x6e, 0x6c}};

// An item's value in the expected unit; nothing when unsupported or in another unit.
std::optional<double> ItemValue(const igcl::TelemetryItem& item, std::uint32_t units) {
  // A value in another unit is dropped rather than reported under the wrong one, such as a fan
  // given as a percentage when RPM is asked.
  if (!item.supported || item.units != units) return std::nullopt;
  switch (item.type) {
    case igcl::kInt8: return item.value.i8;
    case igcl::kUint8: return item.value.u8;
    case igcl::kInt16: return item.value.i16;
    case igcl::kUint16: return item.value.u16;
    case igcl::kInt32: return item.value.i32;
    case igcl::kUint32: return item.value.u32;
    // 64-bit integers above 2^53 lose low bits in the conversion to double.
    case igcl::kInt64: return static_cast<double>(item.value.i64);
    case igcl::kUint64: return static_cast<double>(item.value.u64);
    case igcl::kFloat: return item.value.f;
    case igcl::kDouble: return item.value.d;
    default: return std::nullopt;
  }
}

}  // namespace

std::shared_ptr<IgclLibrary> IgclLibrary::Open() {
  std::unique_ptr<LoadableLibrary> module = LoadableLibrary::OpenFirst(
      windows::DriverLibraryFiles(L"QUARNEL_IGCL_LIBRARY", L"ControlLib.dll"));
  if (!module) return nullptr;
  auto api = std::make_unique<Api>();
  FetchSymbol(*module, "ctlInit", api->init);
  FetchSymbol(*module, "ctlClose", api->close);
  FetchSymbol(*module, "ctlEnumerateDevices", api->enumerate);
  FetchSymbol(*module, "ctlGetDeviceProperties", api->properties);
  FetchSymbol(*module, "ctlPowerTelemetryGet", api->telemetry);
  // Any missing entry point rejects the library; returning drops module, whose destructor frees
  // the DLL.
  if (api->init == nullptr || api->close == nullptr || api->enumerate == nullptr ||
      api->properties == nullptr || api->telemetry == nullptr) {
    return nullptr;
  }
  igcl::InitArgs args{};
  args.size = sizeof args;
  args.appVersion = igcl::kImplVersion;
  args.flags = igcl::kInitUseLevelZero;
  args.applicationUid = kApplicationId;
  void* handle = nullptr;
  // On failure no IgclLibrary exists yet, so ctlClose is not called; api and module are freed on
  // return.
  if (api->init(&args, &handle) != igcl::kSuccess || handle == nullptr) return nullptr;
  // new rather than make_shared, because the constructor is private.
  std::shared_ptr<IgclLibrary> library(new IgclLibrary(std::move(module), std::move(api), handle));
  library->ListGpus();
  return library;
}

IgclLibrary::IgclLibrary(std::unique_ptr<LoadableLibrary> module, std::unique_ptr<Api> api,
                         void* handle)
    : module_(std::move(module)), api_(std::move(api)), handle_(handle) {}

// Members are destroyed after the body, so ctlClose runs while module_ still keeps the DLL loaded.
IgclLibrary::~IgclLibrary() { api_->close(handle_); }

void IgclLibrary::ListGpus() {
  std::uint32_t count = 0;
  // The first call with a null array only asks for the count; zero or a failure leaves gpus_
  // empty.
  if (api_->enumerate(handle_, &count, nullptr) != igcl::kSuccess || count == 0) return;
  count = std::min<std::uint32_t>(count, 64);
  std::vector<void*> handles(count);
  if (api_->enumerate(handle_, &count, handles.data()) != igcl::kSuccess) return;
  // Shrinks to the count the second call reported but never beyond the array, so a larger report
  // cannot reach past handles.
  handles.resize(std::min<std::size_t>(count, handles.size()));
  for (void* handle : handles) {
    LUID luid{};
    igcl::DeviceProperties properties{};
    properties.size = sizeof properties;
    // The library writes the adapter LUID into this local, which is copied into the Gpu before the
    // next iteration reuses it.
    properties.deviceId = &luid;
    properties.deviceIdSize = sizeof luid;
    // Null handles and devices whose properties fail are skipped, so gpus_ may hold fewer than
    // count entries.
    if (handle == nullptr || api_->properties(handle, &properties) != igcl::kSuccess) continue;
    properties.name[igcl::kNameLength - 1] = '\0';
    gpus_.push_back({handle, properties.name, {luid.HighPart, luid.LowPart}});
  }
}

std::optional<IgclLibrary::Telemetry> IgclLibrary::Read(void* gpu) const {
  // make_unique value-initialises the structure, so version is 0 and every item starts
  // unsupported.
  auto raw = std::make_unique<igcl::PowerTelemetry>();
  raw->size = sizeof(igcl::PowerTelemetry);
  if (api_->telemetry(gpu, raw.get()) != igcl::kSuccess) return std::nullopt;
  Telemetry telemetry;
  telemetry.seconds = ItemValue(raw->timeStamp, igcl::kUnitsSeconds);
  telemetry.temperatureCelsius = ItemValue(raw->gpuCurrentTemperature, igcl::kUnitsCelsius);
  telemetry.graphicsClockMhz = ItemValue(raw->gpuCurrentClockFrequency, igcl::kUnitsMhz);
  telemetry.energyJoules = ItemValue(raw->gpuEnergyCounter, igcl::kUnitsJoules);
  telemetry.busySeconds = ItemValue(raw->globalActivityCounter, igcl::kUnitsSeconds);
  // The first fan that reports its speed in RPM; a percentage is not the display's unit.
  for (const igcl::TelemetryItem& fan : raw->fanSpeed) {
    if (const auto rpm = ItemValue(fan, igcl::kUnitsRpm)) {
      telemetry.fanRpm = rpm;
      break;
    }
  }
  return telemetry;
}

IgclRates RatesBetween(const IgclLibrary::Telemetry& before, const IgclLibrary::Telemetry& after) {
  IgclRates rates;
  // Without both timestamps there is no interval, so both rates stay empty.
  if (!before.seconds || !after.seconds) return rates;
  const double elapsed = *after.seconds - *before.seconds;
  // A zero or negative interval, such as two reads with the same timestamp, gives no rates rather
  // than a division by zero or a negative rate.
  if (elapsed <= 0.0) return rates;
  // A counter that went back (a driver restart) gives no rate for this step.
  if (before.energyJoules && after.energyJoules && *after.energyJoules >= *before.energyJoules) {
    // Example: 1200 J then 1245 J over 1.5 s gives 45 / 1.5 = 30 W.
    rates.powerWatts = (*after.energyJoules - *before.energyJoules) / elapsed;
  }
  if (before.busySeconds && after.busySeconds && *after.busySeconds >= *before.busySeconds) {
    rates.utilisationPercent =
        std::min(100.0, (*after.busySeconds - *before.busySeconds) / elapsed * 100.0);
  }
  return rates;
}

}  // namespace quarnel::provider
