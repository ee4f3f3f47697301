// How long one Scan takes over N silent ports. Probing them all at once keeps it near the
// single 100 ms wait instead of 100 ms per port.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/serial_link.h"

namespace {

struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;
};

Pty OpenPty() {
  Pty pty;
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) return pty;
  char name[128];
  if (::ptsname_r(pty.master, name, sizeof name) != 0) return pty;
  pty.path = name;
  // Held so the master never hangs up between scans.
  pty.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  return pty;
}

void BM_ScanSilentPorts(benchmark::State& state) {
  std::vector<Pty> ptys;
  quarnel::SerialLinkOptions options;
  options.sysfsRoot = "/nonexistent";  // only the benchmark's ptys
  for (int i = 0; i < state.range(0); ++i) {
    ptys.push_back(OpenPty());
    if (ptys.back().path.empty()) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    options.extraPorts.push_back(ptys.back().path);
  }
  quarnel::CSerialLink link(std::move(options));
  for (auto _ : state) {
    benchmark::DoNotOptimize(link.Scan());
    // The probes pile up unread on the masters; drain them so every round is alike.
    state.PauseTiming();
    for (const Pty& pty : ptys) tcflush(pty.master, TCIFLUSH);
    state.ResumeTiming();
  }
  for (const Pty& pty : ptys) {
    ::close(pty.slave);
    ::close(pty.master);
  }
}
BENCHMARK(BM_ScanSilentPorts)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
