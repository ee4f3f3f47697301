// SPDX-License-Identifier: GPL-3.0-or-later
// How long one Scan takes over N silent ports. Probing them all at once keeps it near the
// single 100 ms wait instead of 100 ms per port. And how long it takes on a machine whose
// serial ports are all other devices: none is opened, so there is no wait at all.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// N USB serial adapters (and their ttys) in a sysfs tree of the kernel's layout.
void BM_ScanForeignPorts(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("quarnel-scan-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (int i = 0; i < state.range(0); ++i) {
    const std::string usb = "usb1/1-" + std::to_string(i + 1);
    const std::string tty = "ttyUSB" + std::to_string(i);
    const fs::path device = root / "devices" / usb / (usb.substr(5) + ":1.0") / tty;
    fs::create_directories(device);
    std::ofstream(root / "devices" / usb / "idVendor") << "0403\n";
    std::ofstream(root / "devices" / usb / "idProduct") << "6001\n";
    fs::create_directories(root / "class" / "tty" / tty);
    fs::create_directory_symlink(
        fs::path("../../..") / "devices" / usb / (usb.substr(5) + ":1.0") / tty,
        root / "class" / "tty" / tty / "device");
  }
  quarnel::SerialLinkOptions options;
  options.sysfsRoot = root;
  options.devRoot = root / "dev";  // never opened: none of them is the display
  quarnel::CSerialLink link(std::move(options));
  for (auto _ : state) benchmark::DoNotOptimize(link.Scan());
  fs::remove_all(root);
}
BENCHMARK(BM_ScanForeignPorts)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
