// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/monitor_engine.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "device/display_metrics.h"
#include "hardware/sensor_cycle.h"
#include "monitor/sensor_value.h"

namespace quarnel {

namespace {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string LoadText(float load) { return std::to_string(TruncateReading(load)) + " %"; }

using FoundFields = std::array<bool, std::size(kSensorFields)>;

bool IsFound(const FoundFields& found, const SensorField& field) {
  return found[static_cast<std::size_t>(&field - kSensorFields)];
}

SlotPresence PresentSlots(const FoundFields& found) {
  SlotPresence present{};
  for (int slot = 0; slot < kRotationSlotCount; ++slot) {
    const DisplayMetric* metric = MetricInSlot(slot);
    present[static_cast<std::size_t>(slot)] = metric == nullptr || IsFound(found, *metric->sensor);
  }
  return present;
}

}  // namespace

MonitorEngine::MonitorEngine(std::unique_ptr<CSerialLink> link, std::unique_ptr<HidSender> hid,
                             MonitorView& view, MonitorOptions options)
    : link_(std::move(link)), hid_(std::move(hid)), view_(view), options_(options) {}

MonitorEngine::~MonitorEngine() {
  Stop();
  // The HID device closes before the link, both after the worker can no longer use them.
  hid_.reset();
  link_.reset();
}

void MonitorEngine::InitMonitor(SensorSource* sensors) {
  sensors_.store(sensors);
  Rescan();
}

void MonitorEngine::ApplyDisplaySettings(const TftConfig& config) {
  std::lock_guard lock(stateMutex_);
  state_.config = config;
  state_.flags = DeriveSlotFlags(config);
}

void MonitorEngine::SetUnit(TemperatureUnit unit) {
  std::lock_guard lock(stateMutex_);
  state_.unit = unit;
}

TemperatureUnit MonitorEngine::temperatureUnit() const {
  std::lock_guard lock(stateMutex_);
  return state_.unit;
}

TftConfig MonitorEngine::DisplaySettings() const {
  std::lock_guard lock(stateMutex_);
  return state_.config;
}

MonitorEngine::DisplayState MonitorEngine::CopyState() const {
  std::lock_guard lock(stateMutex_);
  return state_;
}

int MonitorEngine::Rescan() {
  link_->Scan();
  return LinkPresent() ? 1 : 0;
}

std::size_t MonitorEngine::ProbeNamedPorts() { return link_->ProbeExtraPorts(); }

void MonitorEngine::HandleNotice(const DeviceNotice& notice) {
  switch (ClassifyNotice(notice)) {
    case NoticeAction::kRescan: Rescan(); break;
    case NoticeAction::kDropHidDevice: hid_->DropDevice(); break;
    case NoticeAction::kCloseSerialDevice:
      // Only that device's ports close; another display that still answers keeps the link.
      link_->ClosePortsOfDevice(notice.usbDevpath);
      break;
    case NoticeAction::kNone: break;
  }
}

void MonitorEngine::RequestSensorRediscovery() { rediscover_.store(true); }

void MonitorEngine::RunLinkTask(LinkTask task) {
  {
    std::lock_guard lock(runMutex_);
    if (worker_.joinable()) {
      tasks_.push_back(std::move(task));
      wake_.notify_all();
      return;
    }
  }
  task();
}

void MonitorEngine::QueueLinkTask(LinkTask task) {
  std::lock_guard lock(runMutex_);
  tasks_.push_back(std::move(task));
  wake_.notify_all();
}

void MonitorEngine::RunQueuedTasks() {
  std::vector<LinkTask> tasks;
  {
    std::lock_guard lock(runMutex_);
    tasks.swap(tasks_);
  }
  for (const LinkTask& task : tasks) task();
}

void MonitorEngine::Start() {
  std::lock_guard lock(runMutex_);
  if (worker_.joinable() || !run_) return;
  worker_ = std::thread([this] { MonitorWorker(); });
}

void MonitorEngine::Stop() {
  {
    std::lock_guard lock(runMutex_);
    run_ = false;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // A removal or a rescan asked for just before the end still happens.
  RunQueuedTasks();
}

void MonitorEngine::Pause() {
  Stop();
  std::lock_guard lock(runMutex_);
  run_ = true;
}

std::string MonitorEngine::SendAllOffFrame() {
  if (!LinkPresent()) return {};
  return BroadcastFrame(kAllOffFrame);
}

bool MonitorEngine::Running() const {
  std::lock_guard lock(runMutex_);
  return worker_.joinable();
}

void MonitorEngine::MonitorWorker() {
  std::unique_lock lock(runMutex_);
  auto nextCycle = std::chrono::steady_clock::now();
  while (run_ && sensors_.load() != nullptr) {
    if (!tasks_.empty()) {
      // Between cycles, so the pace of the rotation stays the interval's.
      lock.unlock();
      RunQueuedTasks();
      lock.lock();
      continue;
    }
    if (std::chrono::steady_clock::now() >= nextCycle) {
      lock.unlock();
      RunCycle();
      lock.lock();
      nextCycle = std::chrono::steady_clock::now() + options_.interval;
      continue;
    }
    wake_.wait_until(lock, nextCycle, [this] { return !run_ || !tasks_.empty(); });
  }
}

void MonitorEngine::ShowRow(MonitorRow row, float value, const std::string& text) {
  // A bar takes the truncated value; its label shows the text even when the bar ignores it.
  view_.SetBar(row, TruncateReading(value));
  view_.SetLabel(row, text);
}

void MonitorEngine::ShowField(const SensorField& field, float value, bool found,
                              TemperatureUnit unit) {
  const Gauge gauge = field.deviceClass == DeviceClass::DisplayAdapter ? Gauge::kGpu : Gauge::kCpu;
  if (field.sensorClass == SensorClass::Temperature) {
    if (found) {
      view_.SetGauge(gauge, TruncateReading(value), unit);
    } else {
      view_.SetGaugeAbsent(gauge);
    }
    return;
  }
  const DisplayMetric* metric = MetricOfSensor(field);
  if (metric == nullptr || metric->monitorRow < 0) return;
  const auto row = static_cast<MonitorRow>(metric->monitorRow);
  if (!found) {
    view_.SetAbsent(row);
    return;
  }
  ShowRow(row, value,
          field.sensorClass == SensorClass::Utilisation
              ? LoadText(value)
              : Format((std::string("%.f ") + field.unit).c_str(), value));
}

void MonitorEngine::RunCycle() {
  SensorSource* sensors = sensors_.load();
  if (sensors == nullptr) return;
  const DisplayState state = CopyState();
  // Requests that came together make one search, made between two cycles' readings.
  if (rediscover_.exchange(false)) sensors->Rediscover();

  SensorSnapshot s;
  const bool showControls = view_.ShowsControls();
  for (const SensorClass sensorClass : kSensorCycle) {
    sensors->ReadSensors(sensorClass);
    s = sensors->snapshot();
    if (!showControls) continue;
    for (const SensorField& field : kSensorFields) {
      if (field.sensorClass == sensorClass) {
        ShowField(field, s.*field.value, sensors->Found(field), state.unit);
      }
    }
  }

  CycleReport report{s, {}, {}};
  for (std::size_t index = 0; index < std::size(kSensorFields); ++index) {
    report.found[index] = sensors->Found(kSensorFields[index]);
  }
  if (LinkPresent()) {
    SlotValues values;
    for (const DisplayMetric* metric : kRotationMetrics) {
      values.*metric->slotValue = TruncateReading(s.*metric->sensor->value);
    }
    report.sent = SendNextSlot(values, state, PresentSlots(report.found));
  } else {
    // The report has no way to say "absent": such a value goes as 0, never as a stale one.
    HidReportValues values;
    for (const DisplayMetric& metric : kDisplayMetrics) {
      values.*metric.hidValue =
          IsFound(report.found, *metric.sensor) ? TruncateReading(s.*metric.sensor->value) : 0;
    }
    report.sent = SendHidReport(values);
  }
  view_.CycleDone(report);
}

std::string MonitorEngine::SendHidReport(const HidReportValues& values) {
  switch (hid_->SendHidReport(values)) {
    case HidOutcome::kNoDevice: return {};
    case HidOutcome::kOpened: return "HID display opened";
    case HidOutcome::kWritten: return "HID report written";
    case HidOutcome::kWriteFailed: return "HID report failed; handle closed";
  }
  return {};
}

std::string MonitorEngine::BroadcastFrame(const DisplayFrame& frame) {
  // A port whose device vanished (EIO, POLLHUP) is closed by the link; when it was the last
  // one the flag drops with it, and the HID path takes over from the next cycle.
  const BroadcastResult result = link_->Broadcast(frame);
  std::string text = DescribeFrame(DecodeFrame(frame)) + ": ";
  const std::size_t tried = result.written + result.failed;
  if (result.failed == 0) {
    text +=
        "written to " + std::to_string(result.written) + (result.written == 1 ? " port" : " ports");
  } else {
    text += "write failed on " + std::to_string(result.failed) + " of " + std::to_string(tried) +
            (tried == 1 ? " port" : " ports");
  }
  return text;
}

std::string MonitorEngine::SendNextSlot(const SlotValues& values, const DisplayState& state,
                                        const SlotPresence& present) {
  // A display that went away without a notice (a named port, a simulator) is let go before
  // the frame, so the retry can find it again at once.
  const bool linked = link_->DropHungUpPorts() > 0;
  const bool fresh = linked && !hadLink_;
  hadLink_ = linked;
  if (!linked) return {};
  // A display that has just (re)connected shows a value now, not a rotation period later.
  if (fresh) rotation_.tick = INT32_MAX - 1;
  const SlotFlags flags = PresentSlotFlags(state.flags, present);
  const RotationStep step =
      NextRotationStep(rotation_, state.config.speed, AllSlotsOff(flags), flags);
  switch (step.kind) {
    case RotationStep::Kind::kAllOff: return BroadcastFrame(kAllOffFrame);
    case RotationStep::Kind::kSlot:
      if (auto frame = BuildSlotFrame(step.slot, values, Turn{state.config.turn}, state.unit)) {
        return BroadcastFrame(*frame);
      }
      return {};
    case RotationStep::Kind::kNotDue:
    case RotationStep::Kind::kSilent: return {};
  }
  return {};
}

}  // namespace quarnel
