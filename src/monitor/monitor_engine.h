// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor worker and the state it shares with the UI thread: about once a second it
// samples the sensors class by class, shows the values, and feeds the display: one rotation
// step over the serial link, or one HID report while no serial display answered.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/display_frame.h"
#include "device/hid_sender.h"
#include "device/serial_link.h"
#include "device/usb_notice.h"
#include "monitor/monitor_view.h"
#include "monitor/rotation.h"
#include "monitor/sensor_source.h"
#include "settings/app_settings.h"

namespace quarnel {

struct MonitorOptions {
  std::chrono::milliseconds interval{1000};
};

// Threads: the UI thread (or quarneld's main thread) calls InitMonitor, ApplyDisplaySettings,
// SetUnit, RunLinkTask, Start and Stop; the worker runs the cycles. The display settings sit
// behind one mutex and are copied at the start of each cycle; the link and the HID sender
// guard their own handles, so a rescan or a removal never closes a port or the HID device
// under a running write. A write to a display that stopped reading may take seconds, and the
// link is locked meanwhile: so while the worker runs, whatever opens, probes or closes ports
// is handed to it (RunLinkTask) rather than done on the owner's thread, which only reads the
// link's published state. The link-present flag is the link's count of held ports, so a
// broadcast that loses the last port and a rescan that finds one cannot leave it telling the
// opposite of the port table.
class MonitorEngine {
 public:
  MonitorEngine(std::unique_ptr<CSerialLink> link, std::unique_ptr<HidSender> hid,
                MonitorView& view, MonitorOptions options = {});
  // Stops the worker (joins it) before the HID device and the ports close.
  ~MonitorEngine();
  MonitorEngine(const MonitorEngine&) = delete;
  MonitorEngine& operator=(const MonitorEngine&) = delete;

  // Stores the sensor source (not owned) and scans the serial ports.
  void InitMonitor(SensorSource* sensors);
  // Takes the display record. The unit is set on its own (SetUnit), as the window does.
  // The tick counter and the rotation index carry on.
  void ApplyDisplaySettings(const TftConfig& config);
  void SetUnit(TemperatureUnit unit);
  TemperatureUnit temperatureUnit() const;
  TftConfig DisplaySettings() const;

  // Reconnect: the held ports close (the link-present flag drops), the ports are scanned
  // again, and the flag rises when a display answered. Returns the flag.
  int Rescan();
  // The link-present flag: whether a serial display's port is held. It is read from the
  // link itself, so it can never disagree with the port table.
  bool LinkPresent() const { return link_->HeldPortCount() > 0; }
  // Probes again only the explicitly named ports that are not held (other serial devices
  // are never probed unasked); the flag rises when one answered. Returns how many did.
  std::size_t ProbeNamedPorts();
  // Applies the device rules to one USB notice.
  void HandleNotice(const DeviceNotice& notice);

  // Work on the ports or the HID display (Rescan, ProbeNamedPorts, HandleNotice...). While
  // the worker runs, it is woken and does the task before anything else; otherwise the
  // caller does it now. Tasks still waiting when the worker stops are done by Stop's caller.
  using LinkTask = std::function<void()>;
  void RunLinkTask(LinkTask task);
  // As RunLinkTask, but always left for the worker: the first thing a Start does.
  void QueueLinkTask(LinkTask task);
  // What the worker does when a held port's line went down between frames (at once, not at
  // the next cycle): by default the link lets the port go. Set before Start.
  void SetHangUpTask(LinkTask task);

  // Has the sensor source look for the machine's sensors again before the next cycle's
  // readings (a sensor chip or GPU came or went). Any thread; requests made before that
  // cycle make one search.
  void RequestSensorRediscovery();

  // Starts the worker thread once; it runs cycles until Stop.
  void Start();
  // Ends the wait at once and joins; a cycle blocked in a serial write ends within the
  // write bound. Safe to call more than once.
  void Stop();
  // Ends the worker as Stop does, but a later Start runs it again (the machine asleep, the
  // session locked). Link tasks asked for meanwhile wait for that Start, so the owner's
  // thread never opens, probes or closes a port.
  void Pause();
  // The all-off frame to every held serial port, so the display goes dark; "" when none is
  // held (the HID report has no such frame). Called on the owner's thread with the worker
  // stopped, so no value frame can follow it.
  std::string SendAllOffFrame();
  bool Running() const;

  // One cycle without the wait: what the worker does each second. Used by the worker, and
  // directly by tests and by the window's one-shot rendering before the worker starts.
  void RunCycle();

  CSerialLink& link() { return *link_; }
  HidSender& hid() { return *hid_; }

 private:
  struct DisplayState {
    TftConfig config;
    SlotFlags flags{};
    TemperatureUnit unit = TemperatureUnit::kFahrenheit;
  };

  DisplayState CopyState() const;
  void ShowRow(MonitorRow row, float value, const std::string& text);
  // One snapshot field: a gauge for a temperature, else a bar with its label.
  void ShowField(const SensorField& field, float value, bool found, TemperatureUnit unit);
  // One rotation step over the slots that have something to send; says what went to the
  // display ("" for nothing; always "" without `describe`).
  std::string SendNextSlot(const MetricValues& values, const DisplayState& state,
                           const SlotPresence& present, bool describe);
  std::string SendHidReport(const MetricValues& values);
  std::string BroadcastFrame(const DisplayFrame& frame);
  void MonitorWorker();
  void RunQueuedTasks();
  // A held port's line went down; any thread.
  void NoticeHangUp();
  // The frame a display that has just (re)connected gets while the others keep their
  // rotation: the slot they show now (or, when it is off now, the next one on).
  std::optional<DisplayFrame> CatchUpFrame(const MetricValues& values, const DisplayState& state,
                                           const SlotFlags& flags) const;

  std::unique_ptr<CSerialLink> link_;
  std::unique_ptr<HidSender> hid_;
  MonitorView& view_;
  MonitorOptions options_;
  std::atomic<SensorSource*> sensors_{nullptr};
  std::atomic<bool> rediscover_{false};

  mutable std::mutex stateMutex_;
  DisplayState state_;

  // Worker-only after Start (and caller-only before it).
  RotationState rotation_;
  // What the rotation sent last: a slot, kAllOffSent, or kNothingSent.
  static constexpr int kNothingSent = -1;
  static constexpr int kAllOffSent = -2;
  int lastSent_ = kNothingSent;

  mutable std::mutex runMutex_;
  std::condition_variable wake_;
  bool run_ = true;
  bool paused_ = false;
  bool hangUp_ = false;
  LinkTask hangUpTask_;
  std::vector<LinkTask> tasks_;
  std::thread worker_;
};

}  // namespace quarnel
