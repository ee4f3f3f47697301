// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/streaming_session.h"

#include <system_error>
#include <utility>

#include "hardware/sensor_settings.h"

namespace quarnel {

// Settings are loaded first because the link's probe-all choice and the logind blank-when-locked
// choice are read from settings_ further down.
StreamingSession::StreamingSession(StreamingSessionOptions options, MonitorView& view)
    : options_(std::move(options)) {
  LoadSettingsFile();
  if (options_.loadProvider) LoadProvider();
  if (options_.collectInventory) systemInfo_.CollectInventory();
  // The listener exists before the first scan: a display plugged in from here on is either
  // found by that scan or announced by a notice, never missed in between.
  if (options_.watchDevices) {
    // The factories in the options replace the real monitors (in tests); without them the USB and
    // sensor-device monitors are made here.
    notices_ = options_.makeNotices ? options_.makeNotices() : MakeUsbNoticeMonitor();
    sensorDevices_ =
        options_.makeSensorDevices ? options_.makeSensorDevices() : MakeSensorDeviceMonitor();
  }

  // Followed only when the session may create the file.
  if (options_.followSettings && options_.createSettings) {
    settingsWatch_ = std::make_unique<SettingsWatch>(options_.settingsPath);
    if (!settingsWatch_->problem().empty()) {
      options_.log(LogCategory::kSettings, settingsWatch_->problem());
    }
  }

  SerialLinkOptions linkOptions;
  linkOptions.sysfsRoot = options_.sysfsRoot;
  linkOptions.extraPorts = options_.namedPorts;
  // Either the caller's option or the file's setting turns probing of every port on.
  linkOptions.probeAllPorts = options_.probeAllPorts || settings_.probeAllPorts;
  // The log function is copied into the lambda, and the link and the HID sender share this one
  // device log.
  const DeviceLog deviceLog = [log = options_.log](const std::string& line) {
    log(LogCategory::kDevice, line);
  };
  linkOptions.log = deviceLog;
  // The flag is read by RetryNamedPorts, which restarts its quick retry window from the moment it
  // sees it.
  linkOptions.onNamedPortLost = [this] {
    namedPortLost_.store(true);
    if (options_.onNamedPortLost) options_.onNamedPortLost();
  };
  auto hid = options_.makeHid ? options_.makeHid() : MakeHidapiDevice();
  engine_ = std::make_unique<MonitorEngine>(std::make_unique<CSerialLink>(linkOptions),
                                            std::make_unique<HidSender>(std::move(hid), deviceLog),
                                            view, MonitorOptions{options_.interval});
  // Wrapped in LinkChange so that dropping a hung-up port is reported when it clears the
  // link-present flag.
  engine_->SetHangUpTask(
      LinkChange("line hung up", false, [this] { engine_->link().DropHungUpPorts(); }));
  // Last, since its actions call Darken and Resume, which use engine_.
  if (options_.watchLogind) WatchLogind();
}

StreamingSession::~StreamingSession() {
  Stop();
  // The devices close before the provider the worker read.
  engine_.reset();
  notices_.reset();
  sensorDevices_.reset();
}

// Without createSettings a missing file gives the defaults with the path still set, and a present
// file's problems are not logged.
void StreamingSession::LoadSettingsFile() {
  if (!options_.createSettings) {
    // Read when there, never created.
    std::error_code error;
    if (!std::filesystem::exists(options_.settingsPath, error)) {
      ini_.SetPath(options_.settingsPath);
      settings_ = kDefaultSettings;
      return;
    }
    loaded_ = LoadSettings(ini_, options_.settingsPath);
    settings_ = loaded_.settings;
    return;
  }
  loaded_ = LoadSettings(ini_, options_.settingsPath, options_.registerAutoStart);
  settings_ = loaded_.settings;
  if (!loaded_.problem.empty()) {
    options_.log(LogCategory::kSettings, loaded_.problem);
  } else if (loaded_.firstStart && !loaded_.defaultsWritten) {
    options_.log(LogCategory::kSettings,
                 "cannot write " + ini_.Path().string() + "; going on with the defaults");
  }
}

// The provider settings come from the same file as the application settings; a missing provider is
// logged, not fatal.
void StreamingSession::LoadProvider() {
  systemInfo_.SetProviderSettings(ReadSensorSettings(ini_.Path()));
  systemInfo_.LoadInstalledSdk();
  if (!systemInfo_.SdkLoaded()) {
    options_.log(LogCategory::kSensors, "sensor provider not found; no values are shown (" +
                                            systemInfo_.LoadProblem() + ")");
  }
}

void StreamingSession::WatchLogind() {
  std::string problem;
  auto monitor = options_.makeLogind ? options_.makeLogind() : MakeLogindMonitor(problem);
  // A problem can come with a working monitor too; only a null monitor means the display is not
  // darkened through sleep.
  if (!problem.empty()) {
    DebugLine(
        LogCategory::kDevice,
        (monitor ? "logind: " : "no logind; the display stays lit through sleep: ") + problem);
  }
  if (monitor == nullptr) return;
  LogindWatch::Actions actions{[this] { Darken(); }, [this] { Resume(); }};
  logind_ = std::make_unique<LogindWatch>(
      std::move(monitor), settings_.blankWhenLocked, std::move(actions),
      [](const std::string& line) { DebugLine(LogCategory::kDevice, line); });
}

void StreamingSession::Open() {
  // A source given in the options replaces the system sensors; the settings then reach both
  // settings_ and the engine.
  engine_->InitMonitor(options_.sensors != nullptr ? options_.sensors : &systemSensors_);
  ApplySettings(settings_.tftConfig);
  ApplyUnit(settings_.temperatureUnit);
}

void StreamingSession::Start() {
  // Once stopped, a session never starts again.
  if (started_ || stopped_) return;
  started_ = true;
  engine_->Start();
  if (logind_ != nullptr) logind_->Start();
}

void StreamingSession::Stop() {
  if (engine_ == nullptr || stopped_) return;
  stopped_ = true;
  // Read before Stop: a worker already paused by Darken has sent the all-off frame, so none is
  // sent twice.
  const bool streaming = engine_->Running();
  engine_->Stop();
  if (streaming) {
    const std::string sent = engine_->SendAllOffFrame();
    if (!sent.empty()) DebugLine(LogCategory::kDevice, "end: " + sent);
  }
  // Released only now that the display is dark.
  if (logind_ != nullptr) logind_->Stop();
}

void StreamingSession::Darken() {
  if (!started_ || stopped_ || !engine_->Running()) return;
  // Pausing first means no value frame can follow the all-off frame.
  engine_->Pause();
  const std::string sent = engine_->SendAllOffFrame();
  if (!sent.empty()) DebugLine(LogCategory::kDevice, "dark: " + sent);
}

void StreamingSession::Resume() {
  // Still asleep or locked: logind's word ends that, not a caller's.
  if (!started_ || stopped_ || engine_->Running() || (logind_ != nullptr && logind_->Dark())) {
    return;
  }
  // The displays may have changed while asleep: the worker looks before its first cycle.
  engine_->QueueLinkTask(LinkChange("resume", false, [this] { engine_->Rescan(); }));
  engine_->Start();
}

MonitorEngine::LinkTask StreamingSession::LinkChange(std::string why, bool tellAlways,
                                                     std::function<void()> change) {
  // Reports the change when the link-present flag flipped, or every time with tellAlways; the flag
  // after the change is what onLinkChange gets.
  return [this, why = std::move(why), tellAlways, change = std::move(change)] {
    const bool before = engine_->LinkPresent();
    change();
    const bool after = engine_->LinkPresent();
    if ((tellAlways || before != after) && options_.onLinkChange) options_.onLinkChange(why, after);
  };
}

void StreamingSession::RunLinkChangeOnce(std::atomic<bool>& waiting, std::string why,
                                         bool tellAlways, std::function<void()> change) {
  // Asked again before the worker came to it (a storm of SIGHUPs, a stuck write): one does.
  if (waiting.exchange(true)) return;
  engine_->RunLinkTask(
      LinkChange(std::move(why), tellAlways, [&waiting, change = std::move(change)] {
        waiting.store(false);
        change();
      }));
}

int StreamingSession::LogindFd() const { return logind_ != nullptr ? logind_->Fd() : -1; }

void StreamingSession::ReadLogind() {
  if (logind_ != nullptr) logind_->Read();
}

bool StreamingSession::StoreSetting(std::string_view key, std::uint8_t value,
                                    const AppSettings& current, std::string* problem) {
  std::string why;
  // Only autoStart is copied into settings_; other written choices reach the engine when the file
  // is read again.
  if (WriteSettingByte(ini_, key, value, current, &why)) {
    // Autostart is the one choice that never passes through the worker: recorded here, so
    // the settings watch's notice of this very write reads back nothing new.
    settings_.autoStart = current.autoStart;
    return true;
  }
  options_.log(LogCategory::kSettings, "not saved: " + why);
  if (problem != nullptr) *problem = std::move(why);
  return false;
}

int StreamingSession::SettingsFd() const {
  return settingsWatch_ != nullptr ? settingsWatch_->Fd() : -1;
}

bool StreamingSession::ReloadSettings(bool force) {
  // Draining first: a change that lands while the file is read is seen next time round.
  const bool changed = settingsWatch_ != nullptr && settingsWatch_->ReadPending();
  // force reads the file even with no pending notice.
  if (!changed && !force) return false;
  std::string problem;
  const std::optional<AppSettings> fresh = ReadSettingsFile(ini_, &problem);
  if (!fresh) {
    // An edit storm or a full disk may offer many such moments: told once, until a whole
    // file comes again.
    if (!problem.empty() && !settingsRefused_) {
      options_.log(LogCategory::kSettings, problem + "; keeping the settings");
      settingsRefused_ = true;
    }
    return false;
  }
  // A whole file clears the refusal, so the next unreadable one is told again.
  settingsRefused_ = false;
  // Equal settings change nothing, so the notice of a StoreSetting write returns false.
  if (*fresh == settings_) return false;
  if (fresh->tftConfig != settings_.tftConfig) engine_->ApplyDisplaySettings(fresh->tftConfig);
  if (fresh->temperatureUnit != settings_.temperatureUnit) engine_->SetUnit(fresh->temperatureUnit);
  // Only the parts that differ are applied; the probe-all change goes through a link task, since
  // the worker may be holding the link.
  if (fresh->probeAllPorts != settings_.probeAllPorts) {
    const bool probeAll = options_.probeAllPorts || fresh->probeAllPorts;
    // The caller's option is kept in, so the file cannot turn off a probe-all given by the caller.
    engine_->RunLinkTask([this, probeAll] { engine_->link().SetProbeAllPorts(probeAll); });
  }
  if (logind_ != nullptr) logind_->SetBlankWhenLocked(fresh->blankWhenLocked);
  settings_ = *fresh;
  DebugLine(LogCategory::kSettings, "settings read again from " + ini_.Path().string());
  return true;
}

void StreamingSession::ApplySettings(const TftConfig& config) {
  settings_.tftConfig = config;
  engine_->ApplyDisplaySettings(config);
}

void StreamingSession::ApplyUnit(TemperatureUnit unit) {
  settings_.temperatureUnit = unit;
  engine_->SetUnit(unit);
}

void StreamingSession::Rescan() {
  // tellAlways: a rescan asked for is always reported, even when the link-present flag stays the
  // same.
  RunLinkChangeOnce(rescanQueued_, std::string(kRescanReason), true, [this] { engine_->Rescan(); });
}

int StreamingSession::NoticeFd() const { return notices_ != nullptr ? notices_->Fd() : -1; }

void StreamingSession::ReadNotices() {
  if (notices_ == nullptr) return;
  // Each notice becomes its own link task, moved into its lambda.
  for (DeviceNotice& notice : notices_->ReadPending()) {
    engine_->RunLinkTask(LinkChange("device change", false, [this, notice = std::move(notice)] {
      engine_->HandleNotice(notice);
    }));
  }
}

void StreamingSession::RediscoverSensors() { engine_->RequestSensorRediscovery(); }

int StreamingSession::SensorDeviceFd() const {
  return sensorDevices_ != nullptr ? sensorDevices_->Fd() : -1;
}

void StreamingSession::ReadSensorDeviceEvents() {
  // Repeated requests before the next cycle make one search.
  if (sensorDevices_ == nullptr || !sensorDevices_->ReadPending()) return;
  DebugLine(LogCategory::kSensors,
            "a sensor chip or GPU came or went; looking for the sensors again");
  RediscoverSensors();
}

std::optional<std::chrono::milliseconds> StreamingSession::PortRetryInterval() const {
  // Retrying is ticked only when ports were named.
  if (options_.namedPorts.empty()) return std::nullopt;
  return kPortRetryTick;
}

bool StreamingSession::NamedPortsHeld() const { return engine_->link().NamedPortsHeld(); }

bool StreamingSession::RetryNamedPorts(std::chrono::steady_clock::time_point now) {
  if (options_.namedPorts.empty()) return false;
  // A port loss seen now restarts the quick window.
  if (namedPortLost_.exchange(false)) lostAt_ = now;
  // Held ports are never probed again: a tick now would only wake the worker.
  if (NamedPortsHeld()) return false;
  // Within kPortRetryQuickFor of a loss every tick probes; later, at most one probe per
  // kPortRetrySlow. With no probe yet, one always goes.
  const bool quick = now - lostAt_ < kPortRetryQuickFor;
  if (!quick && lastProbe_ && now - *lastProbe_ < kPortRetrySlow) return false;
  lastProbe_ = now;
  // Returns true even when a probe still waiting swallows this one.
  RunLinkChangeOnce(probeQueued_, "port came back", false, [this] { engine_->ProbeNamedPorts(); });
  return true;
}

DisplayConnection StreamingSession::Connection() const {
  // The serial display carries the values whenever one is held (the worker's rule).
  const std::vector<HeldPort> ports = engine_->link().HeldPorts();
  // Serial first, then HID; with neither, no protocol and the first busy port, if any.
  if (!ports.empty()) return {DisplayProtocol::kSerialFrames, ports.front().path, {}};
  if (engine_->hid().HasDevice()) return {DisplayProtocol::kHidReport, {}, {}};
  const std::vector<std::string> busy = engine_->link().BusyPorts();
  return {std::nullopt, {}, busy.empty() ? std::string() : busy.front()};
}

}  // namespace quarnel
