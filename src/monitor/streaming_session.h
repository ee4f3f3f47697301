// SPDX-License-Identifier: GPL-3.0-or-later
// Everything streaming needs, put together once for both programs: the settings, the sensor
// provider, the serial link, the HID display, the monitor worker, the device notices, the
// watch on sensor chips and GPUs coming and going, and the retry of the ports the user
// named. The window program and quarneld each add only their own event loop: they poll
// NoticeFd() and call ReadNotices(), poll SettingsFd() and call ReloadSettings(), poll
// SensorDeviceFd() and call ReadSensorDeviceEvents(), and call RetryNamedPorts() every
// PortRetryInterval() while NamedPortsHeld() is false, and at once when onNamedPortLost says
// a named port was let go. None of these waits on a port: once the worker runs, opening,
// probing and closing ports is its work (a write to a stuck display may take seconds), and
// the owner learns of a display found or lost through onLinkChange.
//
// Life of a session: the constructor loads and builds (nothing is probed yet), Open() scans
// the ports and hands the settings to the worker, Start() starts the worker, Stop() ends it
// and sends the all-off frame while every port is still open, the destructor closes the
// devices and then the provider. Between Start and Stop, logind's word (LogindFd(),
// ReadLogind()) darkens the display for a sleep or a locked session and brings it back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_log.h"
#include "device/display_models.h"
#include "device/hid_device.h"
#include "device/logind_monitor.h"
#include "device/sensor_device_monitor.h"
#include "device/usb_notice_monitor.h"
#include "hardware/system_info.h"
#include "monitor/logind_watch.h"
#include "monitor/monitor_engine.h"
#include "monitor/monitor_view.h"
#include "monitor/sensor_source.h"
#include "settings/app_settings.h"
#include "settings/ini_file.h"
#include "settings/settings_store.h"
#include "settings/settings_watch.h"
#include "text/log.h"

namespace quarnel {

struct StreamingSessionOptions {
  std::filesystem::path settingsPath;
  // False for a window that is only rendered: an existing file is read, none is created.
  bool createSettings = true;
  // Called with 1 when a first start wrote the defaults (the window registers autostart).
  std::function<void(std::uint8_t)> registerAutoStart;
  bool loadProvider = true;
  bool collectInventory = true;
  // Listen to udev for displays, sensor chips and GPUs coming and going.
  bool watchDevices = true;
  // Follow changes of Setting.ini made by the other program, an editor or a script.
  bool followSettings = true;
  // Ports probed after the ones sysfs lists (--port); retried while not held.
  std::vector<std::string> namedPorts;
  // Probe every serial port; [QUARNEL LINUX] PROBE_ALL_PORTS=1 turns it on too.
  bool probeAllPorts = false;
  std::filesystem::path sysfsRoot = "/sys";
  // The HID display; hidapi when empty.
  std::function<std::unique_ptr<HidDevice>()> makeHid;
  // A notice source in place of udev (tests); udev when empty.
  std::function<std::unique_ptr<UsbNoticeMonitor>()> makeNotices;
  // Follow logind: dark during sleep (and while locked, when the settings ask for it).
  bool watchLogind = true;
  // logind in place of the system bus's (tests); the system bus's when empty.
  std::function<std::unique_ptr<LogindMonitor>()> makeLogind;
  // A sensor-device watch in place of udev (tests); udev when empty.
  std::function<std::unique_ptr<SensorDeviceMonitor>()> makeSensorDevices;
  std::chrono::milliseconds interval{1000};
  // A scripted sensor source in place of the system information (tests); not owned.
  SensorSource* sensors = nullptr;
  // Where the session tells what happened: a settings file that cannot be used or written,
  // a provider that did not load, displays opened, removed or failing.
  std::function<void(LogCategory, const std::string&)> log = LogLine;
  // Told after a rescan (always) and after a notice, a retry or a resume that took the last
  // serial display away or brought one, with what caused it ("rescan", "device change",
  // "port came back", "line hung up", "resume") and whether a serial display is held now. Called on
  // the worker's thread while it runs, else on the owner's.
  std::function<void(const std::string& why, bool serialDisplay)> onLinkChange;
  // Told when every named port was held and one no longer is, on whichever thread let it
  // go (a port's own, the worker's): the owner wakes its loop and calls RetryNamedPorts. It
  // must not call the session.
  std::function<void()> onNamedPortLost;
};

// What onLinkChange is told after a rescan asked for (the window's reconnect, SIGHUP).
inline constexpr std::string_view kRescanReason = "rescan";

// Where the values go: the first serial display's port, else the HID display, else nowhere
// (no protocol).
struct DisplayConnection {
  std::optional<DisplayProtocol> protocol;
  std::string port;  // the serial display's port
  // With no protocol: a port of the display that another program holds, if any.
  std::string busyPort;
  bool operator==(const DisplayConnection&) const = default;
};

// Threads: every member is called on the owner's thread (the UI thread, quarneld's main
// thread); the worker runs inside the engine, which keeps its own rules.
class StreamingSession {
 public:
  // Named ports that are not held are probed again every second for the first minute after
  // the start or after the display went away (a replug, a restarted simulator: it is
  // usually back within seconds), then every five seconds.
  static constexpr std::chrono::seconds kPortRetryTick{1};
  static constexpr std::chrono::seconds kPortRetrySlow{5};
  static constexpr std::chrono::seconds kPortRetryQuickFor{60};

  StreamingSession(StreamingSessionOptions options, MonitorView& view);
  // Stops the worker, then closes the devices, then the provider.
  ~StreamingSession();
  StreamingSession(const StreamingSession&) = delete;
  StreamingSession& operator=(const StreamingSession&) = delete;

  // Scans the ports and hands the loaded settings to the worker. Once, before Start.
  void Open();
  void Start();
  // Ends the worker and, when it was streaming, sends the all-off frame to the serial
  // display, so an orderly end leaves it dark rather than showing a reading nothing
  // updates; the ports and the HID display stay open until the session goes. Safe to call
  // more than once.
  void Stop();
  // The worker pauses and the all-off frame goes out (the machine going to sleep, the
  // session locked or ending); Resume scans the ports again and streams on, unless logind
  // still has the display dark. Only between Start and Stop.
  void Darken();
  void Resume();

  // The settings as loaded, then as applied.
  const AppSettings& settings() const { return settings_; }
  const LoadResult& loaded() const { return loaded_; }
  const std::filesystem::path& settingsPath() const { return options_.settingsPath; }
  IniFile& ini() { return ini_; }
  // A change by the user, stored under `key`; `current` is the whole record as the caller now
  // holds it, written whole when the file has gone meanwhile. A failed write is logged, its
  // reason (naming the file) handed back in `problem`, and the value stays in memory.
  bool StoreSetting(std::string_view key, std::uint8_t value, const AppSettings& current,
                    std::string* problem = nullptr);
  // Readable when Setting.ini may have changed; -1 when changes are not followed.
  int SettingsFd() const;
  // Reads Setting.ini again when its watch saw a change (or always, with `force`: SIGHUP)
  // and hands what differs to the worker at once. True when the settings changed; a file
  // that is missing or cannot be used changes nothing (the next save writes it whole).
  bool ReloadSettings(bool force = false);
  // The display record and the unit go to the worker; nothing is written.
  void ApplySettings(const TftConfig& config);
  void ApplyUnit(TemperatureUnit unit);

  // The reconnect button, SIGHUP: closes the held ports and scans again (by the worker,
  // while it runs).
  void Rescan();

  // Readable when device notices wait; -1 without a notice source.
  int NoticeFd() const;
  // Reads every waiting notice and hands each to the worker (applied now when it is not
  // running).
  void ReadNotices();

  // Readable when logind has something to say; -1 without logind.
  int LogindFd() const;
  // Acts on everything logind said.
  void ReadLogind();

  // The sensors are looked for again by the worker before its next cycle: SIGHUP, or a
  // sensor chip or GPU that came or went (the provider finds them once, when it is created).
  void RediscoverSensors();
  // Readable when sensor-device events wait; -1 without a watch.
  int SensorDeviceFd() const;
  // Reads every waiting event; the sensors are looked for again when one added or removed
  // a sensor chip or a GPU.
  void ReadSensorDeviceEvents();

  // How often RetryNamedPorts should be called while a named port is missing; nothing when
  // no port was named.
  std::optional<std::chrono::milliseconds> PortRetryInterval() const;
  // Every named port is held: there is nothing to retry until onNamedPortLost is told.
  bool NamedPortsHeld() const;
  // Has the named ports that are not held probed when a probe is due (see kPortRetryTick);
  // true when one was. `now` is for tests.
  bool RetryNamedPorts(
      std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

  // Where the values go. Never waits on a port: it reads what the link and the HID sender
  // publish, so a view may ask it on the worker's thread at the end of a cycle too.
  DisplayConnection Connection() const;
  bool LinkPresent() const { return engine_->LinkPresent(); }

  MonitorEngine& engine() { return *engine_; }
  CSystemInfo& systemInfo() { return systemInfo_; }

 private:
  void LoadSettingsFile();
  void LoadProvider();
  void WatchLogind();
  // `change` as a link task, followed by onLinkChange when it changed whether a serial
  // display is held (or always, with `tellAlways`).
  MonitorEngine::LinkTask LinkChange(std::string why, bool tellAlways,
                                     std::function<void()> change);
  // LinkChange handed to the worker, unless one asked for with the same `waiting` flag has
  // not begun yet.
  void RunLinkChangeOnce(std::atomic<bool>& waiting, std::string why, bool tellAlways,
                         std::function<void()> change);

  StreamingSessionOptions options_;
  IniFile ini_;
  LoadResult loaded_;
  AppSettings settings_;
  CSystemInfo systemInfo_;
  SystemInfoSensors systemSensors_{systemInfo_};
  std::unique_ptr<UsbNoticeMonitor> notices_;
  std::unique_ptr<SensorDeviceMonitor> sensorDevices_;
  std::unique_ptr<SettingsWatch> settingsWatch_;
  // The last read of Setting.ini was refused and told.
  bool settingsRefused_ = false;
  // The named-port retry's pace: when a named port was last lost (or the session made), and
  // when the last probe ran.
  std::atomic<bool> namedPortLost_{false};  // set by the link
  // A rescan or a probe handed to the worker and not yet begun.
  std::atomic<bool> rescanQueued_{false};
  std::atomic<bool> probeQueued_{false};
  std::chrono::steady_clock::time_point lostAt_ = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> lastProbe_;
  std::unique_ptr<MonitorEngine> engine_;
  std::unique_ptr<LogindWatch> logind_;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace quarnel
