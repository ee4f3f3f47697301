// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for AMD's display library (atiadlxx.dll) with the entry points the provider
// calls: one GPU with two display outputs and a full power-management log, and an older
// GPU whose driver keeps no log. The structures are written out here from the library's
// public SDK header, independently of the provider's, so a layout fault shows as wrong
// values. Returns ADL's codes: 0 success, -1 error, -3 invalid parameter, -8 unsupported.
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxPath = 256;
struct AdapterInfo {
  int iSize;
  int iAdapterIndex;
  char strUDID[kMaxPath];
  int iBusNumber;
  int iDeviceNumber;
  int iFunctionNumber;
  int iVendorID;
  char strAdapterName[kMaxPath];
  char strDisplayName[kMaxPath];
  int iPresent;
  int iExist;
  char strDriverPath[kMaxPath];
  char strDriverPathExt[kMaxPath];
  char strPNPString[kMaxPath];
  int iOSDisplayIndex;
};
struct SingleSensorData {
  int supported;
  int value;
};
struct LogDataOutput {
  int size;
  SingleSensorData sensors[256];
};

struct FakeAdapter {
  int bus;
  const char* name;
  bool hasLog;
};
// ADL lists each display output as an adapter.
constexpr FakeAdapter kAdapters[] = {
    {3, "AMD Radeon RX 7800 XT", true},
    {3, "AMD Radeon RX 7800 XT", true},
    {8, "AMD Radeon RX 580 Series", false},
};
constexpr int kAdapterCount = sizeof kAdapters / sizeof kAdapters[0];

// The log of the first GPU: sensor id, value. The memory temperature and clock are there
// to be passed over; the asic power is passed over for the board power.
constexpr int kLog[][2] = {
    {1, 2410},   // graphics clock, MHz
    {2, 1218},   // memory clock
    {8, 58},     // edge temperature
    {9, 66},     // memory temperature
    {14, 1320},  // fan, RPM
    {19, 72},    // graphics activity, %
    {23, 171},   // asic power, W
    {27, 79},    // hotspot temperature
    {73, 186},   // board power, W
};

int gContexts = 0;
int gContextTag = 0;

}  // namespace

extern "C" {

using Allocate = void*(__stdcall*)(int);

__declspec(dllexport) int ADL2_Main_Control_Create(Allocate allocate, int /*connected*/,
                                                   void** context) {
  if (allocate == nullptr || context == nullptr) return -3;
  ++gContexts;
  *context = &gContextTag;
  return 0;
}

__declspec(dllexport) int ADL2_Main_Control_Destroy(void* context) {
  if (context != &gContextTag || gContexts == 0) return -3;
  --gContexts;
  return 0;
}

__declspec(dllexport) int ADL2_Adapter_NumberOfAdapters_Get(void* context, int* count) {
  if (context != &gContextTag || count == nullptr) return -3;
  *count = kAdapterCount;
  return 0;
}

__declspec(dllexport) int ADL2_Adapter_AdapterInfo_Get(void* context, AdapterInfo* info,
                                                       int bytes) {
  if (context != &gContextTag || info == nullptr) return -3;
  if (bytes < static_cast<int>(kAdapterCount * sizeof(AdapterInfo))) return -3;
  for (int i = 0; i < kAdapterCount; ++i) {
    AdapterInfo& out = info[i];
    std::memset(&out, 0, sizeof out);
    out.iSize = sizeof out;
    out.iAdapterIndex = i;
    out.iBusNumber = kAdapters[i].bus;
    out.iVendorID = 0x1002;
    std::strncpy(out.strAdapterName, kAdapters[i].name, kMaxPath - 1);
    std::strncpy(out.strDisplayName, "\\\\.\\DISPLAY1", kMaxPath - 1);
    out.iPresent = 1;
    out.iExist = 1;
  }
  return 0;
}

__declspec(dllexport) int ADL2_New_QueryPMLogData_Get(void* context, int adapter,
                                                      LogDataOutput* output) {
  if (context != &gContextTag || output == nullptr || adapter < 0 || adapter >= kAdapterCount) {
    return -3;
  }
  if (output->size != static_cast<int>(sizeof(LogDataOutput))) return -3;
  if (!kAdapters[adapter].hasLog) return -8;
  std::memset(output->sensors, 0, sizeof output->sensors);
  for (const auto& [sensor, value] : kLog) output->sensors[sensor] = {1, value};
  return 0;
}

}  // extern "C"
