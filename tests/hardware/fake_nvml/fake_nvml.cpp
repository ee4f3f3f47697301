// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for NVIDIA's management library with the entry points the provider calls and
// fixed readings for two GPUs of the fixture machines. Built as libnvidia-ml.so.1 on Linux
// and as a DLL on Windows. Returns NVML's codes: 0 success,
// 1 uninitialised, 2 invalid argument, 6 not found.
#include <strings.h>
#include <cstring>

namespace {

// Fixed readings for one GPU. Power is in milliwatts (215500 is 215.5 W), and the second GPU's fan
// reads 0 RPM.
struct FakeGpu {
  const char* pciAddress;
  const char* name;
  unsigned int temperature;
  unsigned int clock;
  unsigned int utilisation;
  unsigned int milliwatts;
  unsigned int rpm;
};

// The addresses of these elements are the device handles given out. The array is not const because
// the handles are written into a void*.
FakeGpu gGpus[] = {
    {"0000:0a:00.0", "NVIDIA GeForce RTX 3070", 61, 1845, 37, 215500, 1650},
    {"0000:01:00.0", "NVIDIA GeForce RTX 2050", 44, 1155, 3, 5200, 0},
};
// Set by nvmlInit_v2 and cleared by nvmlShutdown, with no count, so one shutdown ends any number
// of inits. Only the count and handle lookups check it; the per-device getters check only the
// handle.
bool gInitialised = false;

// A handle is valid only if it is the address of an element of gGpus. Any other pointer gives
// null, which the getters turn into code 2.
FakeGpu* AsGpu(void* device) {
  for (FakeGpu& gpu : gGpus) {
    if (&gpu == device) return &gpu;
  }
  return nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int nvmlInit_v2() {
  gInitialised = true;
  return 0;
}

__attribute__((visibility("default"))) int nvmlShutdown() {
  gInitialised = false;
  return 0;
}

// The comparison ignores case, so "0000:0A:00.0" finds the first GPU. An address that matches no
// GPU returns 6.
__attribute__((visibility("default"))) int nvmlDeviceGetHandleByPciBusId_v2(const char* busId,
                                                                            void** device) {
  if (!gInitialised) return 1;
  if (busId == nullptr || device == nullptr) return 2;
  for (FakeGpu& gpu : gGpus) {
    if (strcasecmp(gpu.pciAddress, busId) == 0) {
      *device = &gpu;
      return 0;
    }
  }
  return 6;
}

__attribute__((visibility("default"))) int nvmlDeviceGetCount_v2(unsigned int* count) {
  if (!gInitialised) return 1;
  if (count == nullptr) return 2;
  *count = sizeof gGpus / sizeof gGpus[0];
  return 0;
}

__attribute__((visibility("default"))) int nvmlDeviceGetHandleByIndex_v2(unsigned int index,
                                                                         void** device) {
  if (!gInitialised) return 1;
  // Indexes run from 0 to 1, and anything larger returns 2.
  if (device == nullptr || index >= sizeof gGpus / sizeof gGpus[0]) return 2;
  *device = &gGpus[index];
  return 0;
}

__attribute__((visibility("default"))) int nvmlDeviceGetName(void* device, char* name,
                                                             unsigned int length) {
  FakeGpu* gpu = AsGpu(device);
  // The buffer must also hold the terminator. "NVIDIA GeForce RTX 3070" has 23 characters, so any
  // length of 23 or less is refused and 24 is the least accepted.
  if (gpu == nullptr || name == nullptr || length <= std::strlen(gpu->name)) return 2;
  std::strcpy(name, gpu->name);
  return 0;
}

__attribute__((visibility("default"))) int nvmlDeviceGetTemperature(void* device, int sensor,
                                                                    unsigned int* value) {
  FakeGpu* gpu = AsGpu(device);
  // Only sensor 0 is accepted; any other sensor returns 2.
  if (gpu == nullptr || sensor != 0 || value == nullptr) return 2;
  *value = gpu->temperature;
  return 0;
}

__attribute__((visibility("default"))) int nvmlDeviceGetClockInfo(void* device, int clock,
                                                                  unsigned int* value) {
  FakeGpu* gpu = AsGpu(device);
  // Only clock type 0 is accepted.
  if (gpu == nullptr || clock != 0 || value == nullptr) return 2;
  *value = gpu->clock;
  return 0;
}

struct FakeUtilization {
  unsigned int gpu;
  unsigned int memory;
};

__attribute__((visibility("default"))) int nvmlDeviceGetUtilizationRates(void* device,
                                                                         FakeUtilization* value) {
  FakeGpu* gpu = AsGpu(device);
  if (gpu == nullptr || value == nullptr) return 2;
  *value = {gpu->utilisation, 12};
  return 0;
}

__attribute__((visibility("default"))) int nvmlDeviceGetPowerUsage(void* device,
                                                                   unsigned int* value) {
  FakeGpu* gpu = AsGpu(device);
  if (gpu == nullptr || value == nullptr) return 2;
  *value = gpu->milliwatts;
  return 0;
}

struct FakeFanSpeedInfo {
  unsigned int version;
  unsigned int fan;
  unsigned int speed;
};

__attribute__((visibility("default"))) int nvmlDeviceGetFanSpeedRPM(void* device,
                                                                    FakeFanSpeedInfo* info) {
  FakeGpu* gpu = AsGpu(device);
  if (gpu == nullptr || info == nullptr ||
      info->version != (static_cast<unsigned int>(sizeof(FakeFanSpeedInfo)) | (1u << 24))) {
    return 2;
  }
  info->speed = gpu->rpm;
  return 0;
}

}  // extern "C"
