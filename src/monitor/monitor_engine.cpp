// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/monitor_engine.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "catalog/display_metrics.h"
#include "catalog/sensor_cycle.h"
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

std::string DescribeSend(const DisplayFrame& frame, const BroadcastResult& result) {
  std::string text = DescribeFrame(DecodeFrame(frame)) + ": ";
  const std::size_t tried = result.written + result.failed;
  if (result.failed == 0) {
    text +=
        "written to " + std::to_string(result.written) + (result.written == 1 ? " port" : " ports");
  } else {
    text += "write failed on " + std::to_string(result.failed) + " of " + std::to_string(tried) +
            (tried == 1 ? " port" : " ports");
  }
  // A display that does not read is left writing on its own; the others went on.
  if (result.pending > 0) {
    text += ", still writing to " + std::to_string(result.pending) +
            (result.pending == 1 ? " port" : " ports");
  }
  return text;
}

}  // namespace

MonitorEngine::MonitorEngine(std::unique_ptr<CSerialLink> link, std::unique_ptr<HidSender> hid,
                             MonitorView& view, MonitorOptions options)
    : link_(std::move(link)), hid_(std::move(hid)), view_(view), options_(options) {
  hangUpTask_ = [this] { link_->DropHungUpPorts(); };
  link_->SetOnHangUp([this] { NoticeHangUp(); });
}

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
    if (worker_.joinable() || paused_) {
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

void MonitorEngine::SetHangUpTask(LinkTask task) {
  std::lock_guard lock(runMutex_);
  hangUpTask_ = std::move(task);
}

void MonitorEngine::NoticeHangUp() {
  {
    std::lock_guard lock(runMutex_);
    hangUp_ = true;
  }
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
  paused_ = false;
  worker_ = std::thread([this] { MonitorWorker(); });
}

void MonitorEngine::Stop() {
  {
    std::lock_guard lock(runMutex_);
    run_ = false;
    paused_ = false;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // A removal or a rescan asked for just before the end still happens.
  RunQueuedTasks();
}

void MonitorEngine::Pause() {
  {
    std::lock_guard lock(runMutex_);
    if (!worker_.joinable()) return;
    run_ = false;
    paused_ = true;
  }
  wake_.notify_all();
  worker_.join();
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
  bool cycled = false;
  while (run_ && sensors_.load() != nullptr) {
    if (!tasks_.empty() || hangUp_) {
      // Between cycles, so the pace of the rotation stays the interval's.
      const bool hangUp = std::exchange(hangUp_, false);
      const LinkTask hangUpTask = hangUpTask_;
      lock.unlock();
      if (hangUp) hangUpTask();
      RunQueuedTasks();
      // A display found just now shows a value now, not up to an interval later; the cycle
      // comes early once, and the pace goes on from it.
      const bool found = cycled && link_->NewPortCount() > 0;
      lock.lock();
      if (found) nextCycle = std::chrono::steady_clock::now();
      continue;
    }
    if (std::chrono::steady_clock::now() >= nextCycle) {
      lock.unlock();
      RunCycle();
      lock.lock();
      cycled = true;
      nextCycle = std::chrono::steady_clock::now() + options_.interval;
      continue;
    }
    wake_.wait_until(lock, nextCycle, [this] { return !run_ || !tasks_.empty() || hangUp_; });
  }
}

void MonitorEngine::ShowRow(MonitorRow row, float value, const std::string& text) {
  // A bar takes the truncated value; its label shows the text even when the bar ignores it.
  view_.SetBar(row, TruncateReading(value));
  view_.SetLabel(row, text);
}

void MonitorEngine::ShowField(const SensorField& field, float value, bool found,
                              TemperatureUnit unit) {
  const DisplayMetric* metric = MetricOfSensor(field);
  if (metric == nullptr) return;
  if (metric->temperature) {
    const Gauge gauge = GaugeOf(metric->group);
    if (found) {
      view_.SetGauge(gauge, TruncateReading(value), unit);
    } else {
      view_.SetGaugeAbsent(gauge);
    }
    return;
  }
  if (!metric->barMaximum) return;
  const MonitorRow row = MonitorRowOf(*metric);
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
  MetricValues values{};
  if (LinkPresent()) {
    // Only the rotation's values can be sent.
    for (const DisplayMetric* metric : kRotationMetrics) {
      values[MetricIndex(*metric)] = TruncateReading(s.*metric->sensor->value);
    }
    report.sent = SendNextSlot(values, state, PresentSlots(report.found), view_.TellsSends());
  } else {
    // The report has no way to say "absent": such a value goes as 0, never as a stale one.
    for (std::size_t index = 0; index < kDisplayMetricCount; ++index) {
      const SensorField& field = *kDisplayMetrics[index].sensor;
      values[index] = IsFound(report.found, field) ? TruncateReading(s.*field.value) : 0;
    }
    report.sent = SendHidReport(values);
  }
  view_.CycleDone(report);
}

std::string MonitorEngine::SendHidReport(const MetricValues& values) {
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
  return DescribeSend(frame, link_->Broadcast(frame));
}

std::optional<DisplayFrame> MonitorEngine::CatchUpFrame(const MetricValues& values,
                                                        const DisplayState& state,
                                                        const SlotFlags& flags) const {
  if (AllSlotsOff(flags)) return kAllOffFrame;
  int slot = lastSent_ >= 0 ? lastSent_ : rotation_.nextSlot;
  for (int step = 0; step < kRotationSlotCount; ++step, slot = (slot + 1) % kRotationSlotCount) {
    if (flags[static_cast<std::size_t>(slot)] == 1) {
      return BuildSlotFrame(slot, values, Turn{state.config.turn}, state.unit);
    }
  }
  return std::nullopt;
}

std::string MonitorEngine::SendNextSlot(const MetricValues& values, const DisplayState& state,
                                        const SlotPresence& present, bool describe) {
  // A display that went away without a notice (a named port, a simulator) is let go before
  // the frame, so the retry can find it again at once.
  const std::size_t held = link_->DropHungUpPorts();
  if (held == 0) return {};
  const std::size_t fresh = link_->NewPortCount();
  const SlotFlags flags = PresentSlotFlags(state.flags, present);
  const bool allOff = AllSlotsOff(flags);
  // No display shows the rotation yet: it steps now, so the first frame is a value rather
  // than a blank display for a rotation period. A step that only ends a round (the search
  // ran past the last slot) is followed by the next round's first.
  const bool restart = fresh == held;
  if (restart) rotation_.tick = INT32_MAX - 1;
  RotationStep step = NextRotationStep(rotation_, state.config.speed, allOff, flags);
  if (restart && step.kind == RotationStep::Kind::kSilent) {
    rotation_.tick = INT32_MAX - 1;
    step = NextRotationStep(rotation_, state.config.speed, allOff, flags);
  }
  std::optional<DisplayFrame> frame;
  switch (step.kind) {
    case RotationStep::Kind::kAllOff:
      frame = kAllOffFrame;
      lastSent_ = kAllOffSent;
      break;
    case RotationStep::Kind::kSlot:
      frame = BuildSlotFrame(step.slot, values, Turn{state.config.turn}, state.unit);
      if (frame) lastSent_ = step.slot;
      break;
    case RotationStep::Kind::kNotDue:
    case RotationStep::Kind::kSilent: break;
  }
  // The broadcast reaches the new displays too.
  if (frame) {
    const BroadcastResult result = link_->Broadcast(*frame);
    return describe ? DescribeSend(*frame, result) : std::string();
  }
  if (fresh == 0) return {};
  // A display that (re)connects beside others gets what they show now; the rotation keeps
  // its pace for all of them.
  if (const auto catchUp = CatchUpFrame(values, state, flags)) {
    const BroadcastResult result = link_->SendToNewPorts(*catchUp);
    return describe ? DescribeSend(*catchUp, result) : std::string();
  }
  return {};
}

}  // namespace quarnel
