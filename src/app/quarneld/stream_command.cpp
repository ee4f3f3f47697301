// quarneld's main mode: load the settings and the sensors, find the display, and stream to
// it until SIGINT or SIGTERM. SIGHUP rescans like the window's reconnect button and looks
// for the sensors again.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/hid_device.h"
#include "device/sensor_device_monitor.h"
#include "device/usb_notice_monitor.h"
#include "hardware/debug_log.h"
#include "hardware/sensor_cycle.h"
#include "hardware/sensor_settings.h"
#include "hardware/system_info.h"
#include "monitor/monitor_engine.h"
#include "program_signals.h"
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
  bool probeAllPorts = false;
};

std::optional<std::string> NoProblem() { return std::nullopt; }

bool ParseStreamOptions(const Args& args, StreamOptions& options) {
  const Option known[] = {
      {"--verbose", "-v", false,
       [&](std::string_view) {
         options.verbose = true;
         return NoProblem();
       }},
      {"--probe-all-ports",
       {},
       false,
       [&](std::string_view) {
         options.probeAllPorts = true;
         return NoProblem();
       }},
      {"--config-dir",
       {},
       true,
       [&](std::string_view folder) {
         options.configDir = folder;
         return NoProblem();
       }},
      {"--port",
       {},
       true,
       [&](std::string_view path) {
         options.ports.emplace_back(path);
         return NoProblem();
       }},
      {"--interval-ms",
       {},
       true,
       [&](std::string_view text) -> std::optional<std::string> {
         int ms = 0;
         const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
         if (error != std::errc() || end != text.data() + text.size() || ms < 1 || ms > 3'600'000) {
           return "--interval-ms takes a whole number from 1 to 3600000";
         }
         options.interval = std::chrono::milliseconds(ms);
         return NoProblem();
       }},
  };
  return ParseOptionsOrComplain(args, known);
}

// One value as the verbose line shows it; "--" for a value no sensor gives.
std::string Shown(const CycleReport& report, float SensorSnapshot::*value, int decimals,
                  const char* unit) {
  for (std::size_t index = 0; index < std::size(kSensorFields); ++index) {
    if (kSensorFields[index].value == value && !report.found[index]) {
      return std::string("-- ") + unit;
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, static_cast<double>(report.snapshot.*value),
                unit);
  return text;
}

// One line per cycle with the values and what went to the display. Once standard output
// fails (a closed pipe: SIGPIPE is ignored, so the write reports EPIPE), the program says
// so and ends instead of streaming on unseen.
class VerboseView : public NullMonitorView {
 public:
  explicit VerboseView(int failureFd) : failureFd_(failureFd) {}

  void CycleDone(const CycleReport& report) override {
    if (failed_) return;
    using S = SensorSnapshot;
    const auto values = [&report](float S::*temperature, float S::*load, float S::*clock,
                                  float S::*fan, float S::*power) {
      return Shown(report, temperature, 1, "°C") + " " + Shown(report, load, 0, "%") + " " +
             Shown(report, clock, 0, "MHz") + " " + Shown(report, fan, 0, "RPM") + " " +
             Shown(report, power, 1, "W");
    };
    std::printf(
        "CPU %s | GPU %s | %s\n",
        values(&S::cpuTemperature, &S::cpuLoad, &S::cpuClock, &S::cpuFan, &S::cpuPower).c_str(),
        values(&S::gpuTemperature, &S::gpuLoad, &S::gpuClock, &S::gpuFan, &S::gpuPower).c_str(),
        report.sent.empty() ? "nothing sent" : report.sent.c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "quarneld: cannot write to standard output: %s\n", std::strerror(errno));
      failed_ = true;
      const std::uint64_t one = 1;
      (void)!write(failureFd_, &one, sizeof one);
    }
  }

 private:
  int failureFd_;
  std::atomic<bool> failed_{false};
};

void PrintLinkState(const MonitorEngine& engine, const char* why) {
  std::fprintf(stderr, "quarneld: %s: %s\n", why,
               engine.LinkPresent() ? "serial display found" : "no serial display (HID path)");
}

}  // namespace

int Stream(const Args& args) {
  StreamOptions options;
  if (!ParseStreamOptions(args, options)) return 2;

  IniFile ini;
  const LoadResult loaded = LoadSettings(ini, SettingsFilePath(options.configDir));
  if (!loaded.problem.empty()) {
    std::fprintf(stderr, "quarneld: %s\n", loaded.problem.c_str());
  } else if (loaded.firstStart && !loaded.defaultsWritten) {
    std::fprintf(stderr, "quarneld: cannot write %s; going on with the defaults\n",
                 ini.Path().c_str());
  }

  EnableDebugLog(options.verbose);
  CSystemInfo systemInfo(SystemInfoOptions{"/", ReadSensorSettings(ini.Path())});
  systemInfo.LoadInstalledSdk();
  if (!systemInfo.SdkLoaded()) {
    std::fputs("quarneld: sensor provider not found; no values are shown\n", stderr);
  }
  systemInfo.CollectInventory();
  SystemInfoSensors sensors(systemInfo);

  // The signals have been blocked since before main; without the descriptor nothing could
  // stop the stream but SIGKILL, so a failure here ends the program as a failure, and a
  // service manager restarts it.
  const int signalFd = OpenSignalDescriptor();
  if (signalFd < 0) {
    std::fprintf(stderr, "quarneld: cannot receive signals: signalfd: %s\n", std::strerror(errno));
    return 1;
  }
  const int outputFailedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (outputFailedFd < 0) {
    std::fprintf(stderr, "quarneld: eventfd: %s\n", std::strerror(errno));
    close(signalFd);
    return 1;
  }

  // The listener exists before the first scan: a display plugged in from here on is either
  // found by that scan or announced to the loop below, never missed in between.
  std::unique_ptr<UsbNoticeMonitor> notices = MakeUdevNoticeMonitor();
  // Sensor chips and GPUs that come and go after the provider looked for them.
  std::unique_ptr<SensorDeviceMonitor> sensorDevices = MakeUdevSensorDeviceMonitor();

  SerialLinkOptions linkOptions;
  linkOptions.extraPorts = options.ports;
  linkOptions.probeAllPorts = options.probeAllPorts || loaded.settings.probeAllPorts;
  std::unique_ptr<MonitorView> view;
  if (options.verbose) {
    view = std::make_unique<VerboseView>(outputFailedFd);
  } else {
    view = std::make_unique<NullMonitorView>();
  }
  MonitorEngine engine(std::make_unique<CSerialLink>(linkOptions),
                       std::make_unique<HidSender>(MakeHidapiDevice()), *view,
                       MonitorOptions{options.interval});
  engine.InitMonitor(&sensors);
  engine.ApplyDisplaySettings(loaded.settings.tftConfig);
  engine.SetUnit(loaded.settings.temperatureUnit);
  PrintLinkState(engine, "start");
  engine.Start();

  auto nextRetry = std::chrono::steady_clock::now() + kPortRetryInterval;
  int status = 0;
  for (;;) {
    pollfd fds[4] = {{signalFd, POLLIN, 0},
                     {notices ? notices->Fd() : -1, POLLIN, 0},
                     {outputFailedFd, POLLIN, 0},
                     {sensorDevices ? sensorDevices->Fd() : -1, POLLIN, 0}};
    const auto untilRetry = std::chrono::duration_cast<std::chrono::milliseconds>(
        nextRetry - std::chrono::steady_clock::now());
    const int timeout = static_cast<int>(std::max<std::int64_t>(0, untilRetry.count()));
    if (poll(fds, 4, timeout) < 0 && errno != EINTR) break;

    if (fds[2].revents & POLLIN) {
      status = 1;
      break;
    }
    if (fds[0].revents & POLLIN) {
      // Everything pending is read before acting: an end request wins over hang-ups, and
      // hang-ups that arrive during a rescan are pending together next round and make one.
      const PendingSignals pending = DrainSignals(signalFd);
      if (pending.end) break;
      if (pending.hangUp) {
        engine.Rescan();
        engine.RequestSensorRediscovery();
        PrintLinkState(engine, "rescan");
      }
    }
    if (sensorDevices && (fds[3].revents & POLLIN) && sensorDevices->ReadPending()) {
      DebugLog("sensors: a sensor chip or GPU came or went; looking for the sensors again");
      engine.RequestSensorRediscovery();
    }
    if (notices && (fds[1].revents & POLLIN)) {
      for (const DeviceNotice& notice : notices->ReadPending()) {
        const bool before = engine.LinkPresent();
        engine.HandleNotice(notice);
        if (before != engine.LinkPresent()) PrintLinkState(engine, "device change");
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
  close(outputFailedFd);
  close(signalFd);
  return status;
}

}  // namespace quarnel::daemon
