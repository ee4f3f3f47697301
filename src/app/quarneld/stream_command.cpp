// SPDX-License-Identifier: GPL-3.0-or-later
// quarneld's main mode: load the settings and the sensors, find the display, and stream to
// it until SIGINT or SIGTERM, which leave the display dark, following changes of the
// settings file. SIGHUP reads the settings again, rescans like the window's reconnect
// button and looks for the sensors again. logind's sleep (and lock) darkens the display
// and brings it back.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/display_metrics.h"
#include "event_wait.h"
#include "monitor/streaming_session.h"
#include "program_signals.h"
#include "quarneld/commands.h"
#include "quarneld/service_ready.h"
#include "settings/config_location.h"
#include "text/log.h"

namespace quarnel::daemon {

namespace {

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
std::string Shown(const CycleReport& report, const DisplayMetric& metric) {
  const auto index = static_cast<std::size_t>(metric.sensor - std::begin(kSensorFields));
  if (!report.found[index]) return std::string("-- ") + metric.sensor->unit;
  char value[32];
  std::snprintf(value, sizeof value, metric.verboseFormat,
                static_cast<double>(report.snapshot.*metric.sensor->value));
  return value;
}

// One line per cycle with the values and what went to the display. Once standard output
// fails (a closed pipe: SIGPIPE is ignored, so the write reports EPIPE), the program says
// so and ends instead of streaming on unseen.
class VerboseView : public NullMonitorView {
 public:
  // Where a failed output is told to the loop; set before the worker starts.
  void SetFailureFlag(WakeFlag* failure) { failure_ = failure; }
  bool TellsSends() const override { return true; }

  void CycleDone(const CycleReport& report) override {
    if (failed_) return;
    std::string line;
    for (const MetricGroup group : kMetricGroups) {
      if (group != kMetricGroups[0]) line += " | ";
      line += GroupWord(group);
      for (const DisplayMetric& metric : kDisplayMetrics) {
        if (metric.group != group) continue;
        line += ' ';
        line += Shown(report, metric);
      }
    }
    std::printf("%s | %s\n", line.c_str(),
                report.sent.empty() ? "nothing sent" : report.sent.c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "quarneld: cannot write to standard output: %s\n", std::strerror(errno));
      failed_ = true;
      if (failure_ != nullptr) failure_->Raise();
    }
  }

 private:
  WakeFlag* failure_ = nullptr;
  std::atomic<bool> failed_{false};
};

void PrintLinkState(const std::string& why, bool serialDisplay) {
  LogLine(LogCategory::kDevice,
          why + ": " + (serialDisplay ? "serial display found" : "no serial display (HID path)"));
}

}  // namespace

int Stream(const Args& args) {
  StreamOptions options;
  if (!ParseStreamOptions(args, options)) return 2;
  EnableDebugLog(options.verbose);

  VerboseView verboseView;
  NullMonitorView quietView;
  // Raised when a named port that was held is let go: the retry starts again at once. It
  // outlives the session, whose link raises it.
  WakeFlag namedPortLost;
  StreamingSessionOptions sessionOptions;
  sessionOptions.settingsPath = SettingsFilePath(options.configDir);
  sessionOptions.namedPorts = options.ports;
  sessionOptions.probeAllPorts = options.probeAllPorts;
  sessionOptions.interval = options.interval;
  sessionOptions.onLinkChange = PrintLinkState;
  sessionOptions.onNamedPortLost = [&namedPortLost] { namedPortLost.Raise(); };
  StreamingSession session(std::move(sessionOptions),
                           options.verbose ? static_cast<MonitorView&>(verboseView) : quietView);

  // The signals have been blocked since before main; without the descriptor nothing could
  // stop the stream but SIGKILL, so a failure here ends the program as a failure, and a
  // service manager restarts it.
  const WaitHandle signalFd = OpenSignalDescriptor();
  if (signalFd == kNoWaitHandle) {
    std::fprintf(stderr, "quarneld: cannot receive signals: signalfd: %s\n", std::strerror(errno));
    return 1;
  }
  // From here a SIGHUP is a reload: the service manager may send one (it holds them back
  // until it is told, since the loader's time before the signals are blocked is not ours).
  if (std::string problem; !NotifyServiceReady(problem)) {
    std::fprintf(stderr, "quarneld: %s\n", problem.c_str());
  }
  WakeFlag outputFailed;
  if (outputFailed.Handle() == kNoWaitHandle || namedPortLost.Handle() == kNoWaitHandle) {
    std::fprintf(stderr, "quarneld: eventfd: %s\n", std::strerror(errno));
    CloseSignalDescriptor(signalFd);
    return 1;
  }
  verboseView.SetFailureFlag(&outputFailed);

  session.Open();
  PrintLinkState("start", session.LinkPresent());
  session.Start();

  const auto retryInterval = session.PortRetryInterval();
  auto nextRetry =
      std::chrono::steady_clock::now() + retryInterval.value_or(std::chrono::milliseconds::zero());
  int status = 0;
  for (;;) {
    const WaitHandle handles[7] = {signalFd,
                                   session.NoticeFd(),
                                   outputFailed.Handle(),
                                   session.SettingsFd(),
                                   session.SensorDeviceFd(),
                                   session.LogindFd(),
                                   namedPortLost.Handle()};
    bool ready[std::size(handles)] = {};
    std::optional<std::chrono::milliseconds> timeout;
    // While every named port is held the loop sleeps until something happens: a tick would
    // only find nothing to probe.
    if (retryInterval && !session.NamedPortsHeld()) {
      timeout = std::max(std::chrono::milliseconds::zero(),
                         std::chrono::duration_cast<std::chrono::milliseconds>(
                             nextRetry - std::chrono::steady_clock::now()));
    }
    if (!WaitForAny(handles, timeout, ready)) break;

    if (ready[2]) {
      status = 1;
      break;
    }
    if (ready[0]) {
      // Everything pending is read before acting: an end request wins over hang-ups, and
      // hang-ups that arrive during a rescan are pending together next round and make one.
      const PendingSignals pending = DrainSignals(signalFd);
      if (pending.end) break;
      if (pending.hangUp) {
        // A reload (systemctl --user reload) reads the settings again as well.
        if (session.ReloadSettings(true)) LogLine(LogCategory::kSettings, "settings read again");
        session.Rescan();
        session.RediscoverSensors();
      }
    }
    // An edit storm changes the file thousands of times: a debug line each, not a log line.
    if (ready[3] && session.ReloadSettings()) {
      DebugLine(LogCategory::kSettings, "settings changed in " + session.settingsPath().string());
    }
    if (ready[4]) session.ReadSensorDeviceEvents();
    if (ready[1]) {
      session.ReadNotices();
    }
    if (ready[5]) {
      session.ReadLogind();
    }
    // A named port was lost: the retry that rested while all were held is due at once.
    if (ready[6]) namedPortLost.Lower();
    if (const auto now = std::chrono::steady_clock::now(); retryInterval && now >= nextRetry) {
      // The ticks keep the beat of the start, however long they rested: a display back at
      // a set time after its loss is not always found a whole tick later.
      nextRetry += *retryInterval * (1 + (now - nextRetry) / *retryInterval);
      session.RetryNamedPorts();
    }
  }
  session.Stop();
  EndHandled();
  CloseSignalDescriptor(signalFd);
  return status;
}

}  // namespace quarnel::daemon
