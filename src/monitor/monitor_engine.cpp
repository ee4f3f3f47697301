#include "monitor/monitor_engine.h"

#include <cstdio>
#include <string>
#include <utility>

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

// The bar of a sensor class other than temperature (those go to the gauges).
MonitorRow RowOf(SensorClass sensorClass, bool gpu) {
  switch (sensorClass) {
    case SensorClass::Utilisation: return gpu ? MonitorRow::kGpuLoad : MonitorRow::kCpuLoad;
    case SensorClass::Clock: return gpu ? MonitorRow::kGpuClock : MonitorRow::kCpuClock;
    case SensorClass::Fan: return gpu ? MonitorRow::kGpuFan : MonitorRow::kCpuFan;
    case SensorClass::Power:
    case SensorClass::Temperature: break;
  }
  return gpu ? MonitorRow::kGpuPower : MonitorRow::kCpuPower;
}

// The snapshot field that each rotation slot sends; the animation slots send none.
using S = SensorSnapshot;
constexpr float S::*kSlotFields[kRotationSlotCount] = {
    &S::cpuTemperature, &S::cpuClock, &S::cpuFan, &S::cpuPower, nullptr,
    &S::gpuTemperature, &S::gpuClock, &S::gpuFan, &S::gpuPower, nullptr};

using FoundFields = std::array<bool, std::size(kSensorFields)>;

bool IsFound(const FoundFields& found, float SensorSnapshot::*value) {
  for (std::size_t index = 0; index < std::size(kSensorFields); ++index) {
    if (kSensorFields[index].value == value) return found[index];
  }
  return false;
}

SlotPresence PresentSlots(const FoundFields& found) {
  SlotPresence present{};
  for (std::size_t slot = 0; slot < present.size(); ++slot) {
    present[slot] = kSlotFields[slot] == nullptr || IsFound(found, kSlotFields[slot]);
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

void MonitorEngine::SetUnit(std::uint8_t unit) {
  std::lock_guard lock(stateMutex_);
  state_.unit = unit;
}

std::uint8_t MonitorEngine::Unit() const {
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
}

bool MonitorEngine::Running() const {
  std::lock_guard lock(runMutex_);
  return worker_.joinable();
}

void MonitorEngine::MonitorWorker() {
  std::unique_lock lock(runMutex_);
  while (run_ && sensors_.load() != nullptr) {
    lock.unlock();
    RunCycle();
    lock.lock();
    wake_.wait_for(lock, options_.interval, [this] { return !run_; });
  }
}

void MonitorEngine::ShowRow(MonitorRow row, float value, const std::string& text) {
  // A bar takes the truncated value; its label shows the text even when the bar ignores it.
  view_.SetBar(row, TruncateReading(value));
  view_.SetLabel(row, text);
}

void MonitorEngine::ShowField(const SensorField& field, float value, bool found,
                              std::uint8_t unit) {
  const bool gpu = field.deviceClass == DeviceClass::DisplayAdapter;
  if (field.sensorClass == SensorClass::Temperature) {
    if (found) {
      view_.SetGauge(gpu, TruncateReading(value), unit);
    } else {
      view_.SetGaugeAbsent(gpu);
    }
    return;
  }
  const MonitorRow row = RowOf(field.sensorClass, gpu);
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
  for (const SensorClass sensorClass : kSensorCycle) {
    sensors->ReadSensors(sensorClass);
    s = sensors->snapshot();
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
    const SlotValues values{TruncateReading(s.cpuClock), TruncateReading(s.cpuTemperature),
                            TruncateReading(s.cpuFan),   TruncateReading(s.cpuPower),
                            TruncateReading(s.gpuClock), TruncateReading(s.gpuTemperature),
                            TruncateReading(s.gpuFan),   TruncateReading(s.gpuPower)};
    report.sent = SendNextSlot(values, state, PresentSlots(report.found));
  } else {
    // The report has no way to say "absent": such a value goes as 0, never as a stale one.
    const auto v = [&](float SensorSnapshot::*value) {
      return IsFound(report.found, value) ? TruncateReading(s.*value) : 0;
    };
    const HidReportValues values{
        v(&S::cpuTemperature), v(&S::cpuLoad), v(&S::cpuClock), v(&S::cpuFan), v(&S::cpuPower),
        v(&S::gpuTemperature), v(&S::gpuLoad), v(&S::gpuClock), v(&S::gpuFan), v(&S::gpuPower)};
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
  if (!LinkPresent()) return {};
  const SlotFlags flags = PresentSlotFlags(state.flags, present);
  const RotationStep step =
      NextRotationStep(rotation_, state.config.speed, AllSlotsOff(flags), flags);
  switch (step.kind) {
    case RotationStep::Kind::kAllOff: return BroadcastFrame(kAllOffFrame);
    case RotationStep::Kind::kSlot:
      if (auto frame = BuildSlotFrame(step.slot, values, Turn{state.config.turn},
                                      TemperatureUnit{state.unit})) {
        return BroadcastFrame(*frame);
      }
      return {};
    case RotationStep::Kind::kNotDue:
    case RotationStep::Kind::kSilent: return {};
  }
  return {};
}

}  // namespace quarnel
