// quarneld's main mode: load the settings and the sensors, find the display, and stream to
// it until SIGINT or SIGTERM. SIGHUP rescans like the window's reconnect button.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device/hid_device.h"
#include "device/usb_notice_monitor.h"
#include "hardware/debug_log.h"
#include "hardware/sensor_settings.h"
#include "hardware/system_info.h"
#include "monitor/monitor_engine.h"
#include "quarneld/commands.h"
#include "settings/config_location.h"
#include "settings/settings_store.h"

namespace quarnel::daemon {

namespace {

// Ports named on the command line that are not held are probed again this often; other
// serial devices are never probed again unasked.
constexpr auto kPortRetryInterval = std::chrono::seconds(5);

struct StreamOptions {
  std::string configDir;
  std::vector<std::string> ports;
  std::chrono::milliseconds interval{1000};
  bool verbose = false;
};

bool ParseStreamOptions(const Args& args, StreamOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--verbose" || arg == "-v") {
      options.verbose = true;
    } else if ((arg == "--config-dir" || arg == "--port" || arg == "--interval-ms") && !hasValue) {
      std::fprintf(stderr, "quarneld: %.*s needs a value\n", static_cast<int>(arg.size()),
                   arg.data());
      return false;
    } else if (arg == "--config-dir") {
      options.configDir = args[++i];
    } else if (arg == "--port") {
      options.ports.emplace_back(args[++i]);
    } else if (arg == "--interval-ms") {
      const std::string_view text = args[++i];
      int ms = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
      if (error != std::errc() || end != text.data() + text.size() || ms < 1 || ms > 3'600'000) {
        std::fputs("quarneld: --interval-ms takes a whole number from 1 to 3600000\n", stderr);
        return false;
      }
      options.interval = std::chrono::milliseconds(ms);
    } else {
      std::fprintf(stderr, "quarneld: unknown option %.*s (see --help)\n",
                   static_cast<int>(arg.size()), arg.data());
      return false;
    }
  }
  return true;
}

// One line per cycle with the values and what went to the display.
class VerboseView : public NullMonitorView {
 public:
  void CycleDone(const CycleReport& report) override {
    const SensorSnapshot& s = report.snapshot;
    std::printf(
        "CPU %.1f °C %.0f %% %.0f MHz %.0f RPM %.1f W | GPU %.1f °C %.0f %% %.0f MHz %.0f RPM "
        "%.1f W | %s\n",
        static_cast<double>(s.cpuTemperature), static_cast<double>(s.cpuLoad),
        static_cast<double>(s.cpuClock), static_cast<double>(s.cpuFan),
        static_cast<double>(s.cpuPower), static_cast<double>(s.gpuTemperature),
        static_cast<double>(s.gpuLoad), static_cast<double>(s.gpuClock),
        static_cast<double>(s.gpuFan), static_cast<double>(s.gpuPower),
        report.sent.empty() ? "nothing sent" : report.sent.c_str());
    std::fflush(stdout);
  }
};

int OpenSignalFd(sigset_t& previous) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // Blocked before the worker starts, so only the signalfd ever sees them.
  pthread_sigmask(SIG_BLOCK, &signals, &previous);
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

void PrintLinkState(const MonitorEngine& engine, const char* why) {
  std::fprintf(stderr, "quarneld: %s: %s\n", why,
               engine.linkPresent() ? "serial display found" : "no serial display (HID path)");
}

}  // namespace

int Stream(const Args& args) {
  StreamOptions options;
  if (!ParseStreamOptions(args, options)) return 2;

  IniFile ini;
  const LoadResult loaded = LoadSettings(ini, SettingsFilePath(options.configDir));
  if (loaded.firstStart && !loaded.defaultsWritten) {
    std::fprintf(stderr, "quarneld: cannot write %s; going on with the defaults\n",
                 ini.Path().c_str());
  }

  EnableDebugLog(options.verbose);
  CSystemInfo systemInfo(SystemInfoOptions{"/", ReadSensorSettings(ini.Path())});
  systemInfo.LoadInstalledSdk();
  if (!systemInfo.SdkLoaded()) {
    std::fputs("quarneld: sensor provider not found; values stay 0\n", stderr);
  }
  systemInfo.CollectInventory();
  SystemInfoSensors sensors(systemInfo);

  sigset_t previousMask;
  const int signalFd = OpenSignalFd(previousMask);

  SerialLinkOptions linkOptions;
  linkOptions.extraPorts = options.ports;
  std::unique_ptr<MonitorView> view;
  if (options.verbose) {
    view = std::make_unique<VerboseView>();
  } else {
    view = std::make_unique<NullMonitorView>();
  }
  MonitorEngine engine(std::make_unique<CSerialLink>(linkOptions),
                       std::make_unique<HidSender>(MakeHidapiDevice()), *view,
                       MonitorOptions{options.interval});
  engine.InitMonitor(&sensors);
  engine.ApplyDisplaySettings(loaded.settings.temperatureUnit, loaded.settings.tftConfig);
  engine.SetUnit(loaded.settings.temperatureUnit);
  PrintLinkState(engine, "start");
  engine.Start();

  std::unique_ptr<UsbNoticeMonitor> notices = MakeUdevNoticeMonitor();
  auto nextRetry = std::chrono::steady_clock::now() + kPortRetryInterval;
  bool running = signalFd >= 0;
  while (running) {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {notices ? notices->Fd() : -1, POLLIN, 0}};
    const auto untilRetry = std::chrono::duration_cast<std::chrono::milliseconds>(
        nextRetry - std::chrono::steady_clock::now());
    const int timeout = static_cast<int>(std::max<std::int64_t>(0, untilRetry.count()));
    if (poll(fds, 2, timeout) < 0 && errno != EINTR) break;

    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      while (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGHUP) {
          engine.Rescan();
          PrintLinkState(engine, "rescan");
        } else {
          running = false;
        }
      }
    }
    if (notices && (fds[1].revents & POLLIN)) {
      for (const DeviceNotice& notice : notices->ReadPending()) {
        const bool before = engine.linkPresent();
        engine.HandleNotice(notice);
        if (before != engine.linkPresent()) PrintLinkState(engine, "device change");
      }
    }
    if (std::chrono::steady_clock::now() >= nextRetry) {
      nextRetry = std::chrono::steady_clock::now() + kPortRetryInterval;
      if (!options.ports.empty() && engine.ProbeNamedPorts() > 0) {
        PrintLinkState(engine, "port came back");
      }
    }
  }
  engine.Stop();
  if (signalFd >= 0) close(signalFd);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  return 0;
}

}  // namespace quarnel::daemon
