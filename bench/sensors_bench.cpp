// SPDX-License-Identifier: GPL-3.0-or-later
// One monitor cycle's five ReadSensors calls on the real provider, reading the AMD desktop
// fixture tree.
#include <benchmark/benchmark.h>

#include "hardware/provider_location.h"
#include "hardware/system_info.h"

namespace {

void BM_WorkerCycle(benchmark::State& state) {
  quarnel::CSystemInfo info(
      quarnel::SystemInfoOptions{QUARNEL_SOURCE_DIR "/tests/fixtures/machines/amd-desktop"});
  info.LoadSdk(QUARNEL_BIN_DIR, quarnel::kProviderFileName);
  if (!info.SdkLoaded()) {
    state.SkipWithError("the sensor provider was not built beside the benchmark");
    return;
  }
  info.CollectInventory();
  for (auto _ : state) {
    info.ReadSensors(quarnel::SensorClass::Utilisation);
    info.ReadSensors(quarnel::SensorClass::Clock);
    info.ReadSensors(quarnel::SensorClass::Fan);
    info.ReadSensors(quarnel::SensorClass::Power);
    info.ReadSensors(quarnel::SensorClass::Temperature);
    // The values read are kept as if used; the snapshot is reached through a pointer, since
    // Google Benchmark deprecates keeping a const reference.
    const quarnel::SensorSnapshot* snapshot = &info.snapshot();
    benchmark::DoNotOptimize(snapshot);
  }
  state.counters["devices"] = info.deviceCount();
}
BENCHMARK(BM_WorkerCycle);

}  // namespace

BENCHMARK_MAIN();
