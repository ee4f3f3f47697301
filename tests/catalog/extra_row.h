// SPDX-License-Identifier: GPL-3.0-or-later
// One more value, for the build of the tables that proves they are followed: the memory in
// use, a processor group value in the rotation after the GPU's power, with a switch on the
// display page (in a fifth switch row), but no place in the HID report and no bar. Taken in
// before every source of extra_row_test, so that all of them see the same tables.
#pragma once

#define QUARNEL_PROOF_SNAPSHOT_FIELD float memoryUsed = 0.0f;
#define QUARNEL_PROOF_SENSOR_FIELD \
  {"memoryUsed",                   \
   "memory used",                  \
   "%",                            \
   0,                              \
   false,                          \
   DeviceClass::Mainboard,         \
   SensorClass::Utilisation,       \
   &SensorSnapshot::memoryUsed,    \
   "MEMORY_USED_SOURCE"},
#define QUARNEL_PROOF_METRIC_ROW                                \
  {.sensor = metric_detail::Field(&SensorSnapshot::memoryUsed), \
   .group = MetricGroup::kCpu,                                  \
   .temperature = false,                                        \
   .hid = std::nullopt,                                         \
   .slot = 10,                                                  \
   .code = static_cast<MetricCode>(0x03),                       \
   .settingsKey = "TFT_CMEMORY",                                \
   .barMaximum = std::nullopt,                                  \
   .name = "CPU 内存",                                          \
   .tile = "CMemory",                                           \
   .verboseFormat = "%.0f %%"},
#define QUARNEL_PROOF_SWITCH_ROW 299
