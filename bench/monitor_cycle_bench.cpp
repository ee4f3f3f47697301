// SPDX-License-Identifier: GPL-3.0-or-later
// One whole worker cycle: five ReadSensors on the real provider reading the AMD desktop
// fixture, the control updates, and one frame to a display on a pty.
#include <benchmark/benchmark.h>

#include "hardware/provider_location.h"
#include "hardware/system_info.h"
#include "monitor/monitor_engine.h"
#include "pty_display.h"

namespace {

void BM_MonitorCycle(benchmark::State& state) {
  quarnel::CSystemInfo info(
      quarnel::SystemInfoOptions{QUARNEL_SOURCE_DIR "/tests/fixtures/machines/amd-desktop"});
  info.LoadSdk(QUARNEL_BIN_DIR, quarnel::kProviderFileName);
  if (!info.SdkLoaded()) {
    state.SkipWithError("the sensor provider was not built beside the benchmark");
    return;
  }
  info.CollectInventory();
  quarnel::SystemInfoSensors sensors(info);

  quarnel::test::PtyDisplay display;
  quarnel::SerialLinkOptions options;
  options.sysfsRoot = "/nonexistent-quarnel-sysfs";
  options.extraPorts = {display.path()};
  quarnel::NullMonitorView view;
  quarnel::MonitorEngine engine(std::make_unique<quarnel::CSerialLink>(options),
                                std::make_unique<quarnel::HidSender>(quarnel::MakeHidapiDevice()),
                                view);
  engine.InitMonitor(&sensors);
  if (!engine.LinkPresent()) {
    state.SkipWithError("the pty display did not answer");
    return;
  }
  quarnel::TftConfig everything{1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0, 0};  // speed 2: a frame a cycle
  engine.ApplyDisplaySettings(everything);
  engine.SetUnit(quarnel::TemperatureUnit::kCelsius);
  for (auto _ : state) engine.RunCycle();
}
BENCHMARK(BM_MonitorCycle)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
