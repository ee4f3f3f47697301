// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for Intel's graphics control library (ControlLib.dll) with the entry points the
// provider calls: one GPU, known by its adapter LUID, whose telemetry counters advance by
// fixed steps at each reading (20 J and 0.3 s busy per 0.5 s: 40 W, 60 %). The structures
// are written out here from the library's public header, independently of the provider's,
// and a caller's size that differs from them is refused as the driver refuses it.
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace {

// Only the size of this struct matters here, through ctl_init_args_t's size check. No field of it
// is read.
struct ctl_application_id_t {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
// ctlInit accepts the call only when Size equals sizeof this struct, so a caller whose copy of the
// layout has different padding or fields gets kInvalidArgument.
struct ctl_init_args_t {
  uint32_t Size;
  uint8_t Version;
  uint32_t AppVersion;
  uint32_t flags;
  uint32_t SupportedVersion;
  ctl_application_id_t ApplicationUID;
};
struct ctl_firmware_version_t {
  uint64_t major_version;
  uint64_t minor_version;
  uint64_t build_number;
};
struct ctl_adapter_bdf_t {
  uint8_t bus;
  uint8_t device;
  uint8_t function;
};
// ctlGetDeviceProperties checks Size against this layout and needs pDeviceID to point at exactly
// sizeof(LUID) bytes. It writes only the LUID, device_type, the PCI ids and the name; every other
// field keeps what the caller put there.
struct ctl_device_adapter_properties_t {
  uint32_t Size;
  uint8_t Version;
  void* pDeviceID;
  uint32_t device_id_size;
  uint32_t device_type;
  uint32_t supported_subfunction_flags;
  uint64_t driver_version;
  ctl_firmware_version_t firmware_version;
  uint32_t pci_vendor_id;
  uint32_t pci_device_id;
  uint32_t rev_id;
  uint32_t num_eus_per_sub_slice;
  uint32_t num_sub_slices_per_slice;
  uint32_t num_slices;
  char name[100];
  uint32_t graphics_adapter_properties;
  uint32_t Frequency;
  uint16_t pci_subsys_id;
  uint16_t pci_subsys_vendor_id;
  ctl_adapter_bdf_t adapter_bdf;
  uint32_t num_xe_cores;
  char reserved[108];
};
// Which member is valid is given by the item's type field (kDouble, kFloat, kUint32). Reading a
// different member gives the wrong bits: for example, the temperature is stored as a float.
union ctl_data_value_t {
  int32_t data32;
  uint32_t datau32;
  uint64_t datau64;
  float datafloat;
  double datadouble;
};
struct ctl_oc_telemetry_item_t {
  bool bSupported;
  uint32_t units;
  uint32_t type;
  ctl_data_value_t value;
};
struct ctl_psu_info_t {
  bool bSupported;
  uint32_t psuType;
  ctl_oc_telemetry_item_t energyCounter;
  ctl_oc_telemetry_item_t voltage;
};
// The layout must match the caller's byte for byte, since only Size is checked. The energy and
// activity counters are cumulative, so a rate comes from the difference between two readings.
struct ctl_power_telemetry_t {
  uint32_t Size;
  uint8_t Version;
  ctl_oc_telemetry_item_t timeStamp;
  ctl_oc_telemetry_item_t gpuEnergyCounter;
  ctl_oc_telemetry_item_t gpuVoltage;
  ctl_oc_telemetry_item_t gpuCurrentClockFrequency;
  ctl_oc_telemetry_item_t gpuCurrentTemperature;
  ctl_oc_telemetry_item_t globalActivityCounter;
  ctl_oc_telemetry_item_t renderComputeActivityCounter;
  ctl_oc_telemetry_item_t mediaActivityCounter;
  bool gpuPowerLimited;
  bool gpuTemperatureLimited;
  bool gpuCurrentLimited;
  bool gpuVoltageLimited;
  bool gpuUtilizationLimited;
  ctl_oc_telemetry_item_t vramEnergyCounter;
  ctl_oc_telemetry_item_t vramVoltage;
  ctl_oc_telemetry_item_t vramCurrentClockFrequency;
  ctl_oc_telemetry_item_t vramCurrentEffectiveFrequency;
  ctl_oc_telemetry_item_t vramReadBandwidthCounter;
  ctl_oc_telemetry_item_t vramWriteBandwidthCounter;
  ctl_oc_telemetry_item_t vramCurrentTemperature;
  bool vramPowerLimited;
  bool vramTemperatureLimited;
  bool vramCurrentLimited;
  bool vramVoltageLimited;
  bool vramUtilizationLimited;
  ctl_oc_telemetry_item_t totalCardEnergyCounter;
  ctl_psu_info_t psu[5];
  ctl_oc_telemetry_item_t fanSpeed[5];
  ctl_oc_telemetry_item_t gpuVrTemp;
  ctl_oc_telemetry_item_t vramVrTemp;
  ctl_oc_telemetry_item_t saVrTemp;
  ctl_oc_telemetry_item_t gpuEffectiveClock;
  ctl_oc_telemetry_item_t gpuOverVoltagePercent;
  ctl_oc_telemetry_item_t gpuPowerPercent;
  ctl_oc_telemetry_item_t gpuTemperaturePercent;
  ctl_oc_telemetry_item_t vramReadBandwidth;
  ctl_oc_telemetry_item_t vramWriteBandwidth;
};

// Units and data types.
constexpr uint32_t kMhz = 0, kCelsius = 5, kJoules = 6, kSeconds = 7, kRpm = 9, kPercent = 11;
// Codes for the item's type field, which selects the union member a reader must use.
constexpr uint32_t kUint32 = 5, kFloat = 8, kDouble = 9;
// Status codes returned by the entry points below; kSuccess is 0.
constexpr uint32_t kSuccess = 0, kInvalidArgument = 0x4000000b, kNullHandle = 0x4000000d,
                   kUninitialised = 0x40000008;

// Only the addresses of these two are used, as the API handle and the single device handle; their
// values are never read.
int gApi = 0;
int gDevice = 0;
// ctlInit sets this flag and ctlClose clears it. Only ctlEnumerateDevices checks it, so the
// property and telemetry calls still answer a known device handle after close.
bool gInitialised = false;
// Counts telemetry readings for the whole process and is never reset, not even by ctlClose, so
// each call advances the counters by one more step.
int gReadings = 0;

// Every item built here is marked as supported. Items that are never set stay zeroed by the memset
// in ctlPowerTelemetryGet, so they read as unsupported.
ctl_oc_telemetry_item_t Item(uint32_t units, uint32_t type, ctl_data_value_t value) {
  return {true, units, type, value};
}

}  // namespace

extern "C" {

// Args and api must be non-null, and args must have the exact size. Calling it again just sets the
// flag again; there is no count of opens.
__declspec(dllexport) uint32_t ctlInit(ctl_init_args_t* args, void** api) {
  if (args == nullptr || api == nullptr || args->Size != sizeof(ctl_init_args_t)) {
    return kInvalidArgument;
  }
  gInitialised = true;
  *api = &gApi;
  return kSuccess;
}

// Refuses any handle other than the one ctlInit returned.
__declspec(dllexport) uint32_t ctlClose(void* api) {
  if (api != &gApi) return kNullHandle;
  gInitialised = false;
  return kSuccess;
}

// Two-call protocol: a call with *count of 0 or with null devices only reports one device. A later
// call writes devices[0], so the array needs room for at least one entry.
__declspec(dllexport) uint32_t ctlEnumerateDevices(void* api, uint32_t* count, void** devices) {
  if (!gInitialised) return kUninitialised;
  if (api != &gApi || count == nullptr) return kInvalidArgument;
  if (*count == 0 || devices == nullptr) {
    *count = 1;
    return kSuccess;
  }
  *count = 1;
  devices[0] = &gDevice;
  return kSuccess;
}

using DeviceProperties = ctl_device_adapter_properties_t;

// Returns kNullHandle for any pointer other than the one ctlEnumerateDevices returns.
__declspec(dllexport) uint32_t ctlGetDeviceProperties(void* device, DeviceProperties* out) {
  if (device != &gDevice) return kNullHandle;
  if (out == nullptr || out->Size != sizeof(ctl_device_adapter_properties_t)) {
    return kInvalidArgument;
  }
  if (out->pDeviceID == nullptr || out->device_id_size != sizeof(LUID)) return kInvalidArgument;
  // LowPart 0x1234 and HighPart 0; the caller finds its adapter by comparing this LUID.
  const LUID luid{0x1234, 0};
  std::memcpy(out->pDeviceID, &luid, sizeof luid);
  out->device_type = 1;
  out->pci_vendor_id = 0x8086;
  out->pci_device_id = 0x56a0;
  std::strncpy(out->name, "Intel(R) Arc(TM) A770 Graphics", sizeof out->name - 1);
  return kSuccess;
}

// Size and Version are saved and written back around the memset. Everything else is cleared, so
// any item not set below reads as unsupported.
__declspec(dllexport) uint32_t ctlPowerTelemetryGet(void* device, ctl_power_telemetry_t* out) {
  if (device != &gDevice) return kNullHandle;
  if (out == nullptr || out->Size != sizeof(ctl_power_telemetry_t)) return kInvalidArgument;
  const uint32_t size = out->Size;
  const uint8_t version = out->Version;
  std::memset(out, 0, sizeof *out);
  out->Size = size;
  out->Version = version;
  // Trace: at n=0 the values are 1700000000.0 s, 5000 J and 123 s busy. At n=1 they are
  // 1700000000.5 s, 5020 J and 123.3 s. Dividing by the 0.5 s between them gives 40 W and 60 %.
  // Clock and temperature do not change between readings.
  const int n = gReadings++;
  ctl_data_value_t value{};
  value.datadouble = 1700000000.0 + 0.5 * n;
  out->timeStamp = Item(kSeconds, kDouble, value);
  value.datadouble = 5000.0 + 20.0 * n;
  out->gpuEnergyCounter = Item(kJoules, kDouble, value);
  value.datadouble = 123.0 + 0.3 * n;
  out->globalActivityCounter = Item(kSeconds, kDouble, value);
  value.datadouble = 2100.0;
  out->gpuCurrentClockFrequency = Item(kMhz, kDouble, value);
  // This is the only floating item stored as a float rather than a double, which checks that the
  // reader honours the type field.
  value.datafloat = 52.5f;
  out->gpuCurrentTemperature = Item(kCelsius, kFloat, value);
  // The first fan reports per cent, the second RPM.
  value.datau32 = 35;
  // Both fans use the same field, so a reader must use units, not position, to tell per cent from
  // RPM.
  out->fanSpeed[0] = Item(kPercent, kUint32, value);
  value.datau32 = 1100;
  out->fanSpeed[1] = Item(kRpm, kUint32, value);
  return kSuccess;
}

}  // extern "C"
