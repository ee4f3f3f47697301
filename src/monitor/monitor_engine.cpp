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

void MonitorEngine::ApplyDisplaySettings(std::uint8_t /*unit*/, const TftConfig& config) {
  std::lock_guard lock(stateMutex_);
  state_.config = config;
  state_.flags = DeriveSlotFlags(config);
  state_.allOff = AllSlotsOff(state_.flags);
}

void MonitorEngine::SetUnit(std::uint8_t unit) {
  std::lock_guard lock(stateMutex_);
  state_.unit = unit;
}

std::uint8_t MonitorEngine::unit() const {
  std::lock_guard lock(stateMutex_);
  return state_.unit;
}

TftConfig MonitorEngine::displaySettings() const {
  std::lock_guard lock(stateMutex_);
  return state_.config;
}

MonitorEngine::DisplayState MonitorEngine::CopyState() const {
  std::lock_guard lock(stateMutex_);
  return state_;
}

int MonitorEngine::Rescan() {
  linkPresent_.store(0);
  if (link_->Scan() == 1) linkPresent_.store(1);
  return linkPresent_.load();
}

std::size_t MonitorEngine::ProbeNamedPorts() {
  const std::size_t answered = link_->ProbeExtraPorts();
  if (answered > 0) linkPresent_.store(1);
  return answered;
}

void MonitorEngine::HandleNotice(const DeviceNotice& notice) {
  switch (ClassifyNotice(notice)) {
    case NoticeAction::kRescan: Rescan(); break;
    case NoticeAction::kDropHidDevice: hid_->DropDevice(); break;
    case NoticeAction::kCloseSerialDevice:
      // Only that device's ports close; another display that still answers keeps the link.
      if (linkPresent_.load() == 1 && link_->ClosePortsOfDevice(notice.usbSysPath) == 0) {
        linkPresent_.store(0);
      }
      break;
    case NoticeAction::kNone: break;
  }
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

void MonitorEngine::ShowField(const SensorField& field, float value, std::uint8_t unit) {
  const bool gpu = field.deviceClass == DeviceClass::DisplayAdapter;
  if (field.sensorClass == SensorClass::Temperature) {
    view_.SetGauge(gpu, TruncateReading(value), unit);
    return;
  }
  const MonitorRow row = RowOf(field.sensorClass, gpu);
  ShowRow(row, value,
          field.sensorClass == SensorClass::Utilisation
              ? LoadText(value)
              : Format((std::string("%.f ") + field.unit).c_str(), value));
}

void MonitorEngine::RunCycle() {
  SensorSource* sensors = sensors_.load();
  if (sensors == nullptr) return;
  const DisplayState state = CopyState();

  SensorSnapshot s;
  for (const SensorClass sensorClass : kSensorCycle) {
    sensors->ReadSensors(sensorClass);
    s = sensors->snapshot();
    for (const SensorField& field : kSensorFields) {
      if (field.sensorClass == sensorClass) ShowField(field, s.*field.value, state.unit);
    }
  }

  CycleReport report{s, {}};
  if (linkPresent_.load() == 1) {
    const SlotValues values{TruncateReading(s.cpuClock), TruncateReading(s.cpuTemperature),
                            TruncateReading(s.cpuFan),   TruncateReading(s.cpuPower),
                            TruncateReading(s.gpuClock), TruncateReading(s.gpuTemperature),
                            TruncateReading(s.gpuFan),   TruncateReading(s.gpuPower)};
    report.sent = SendNextSlot(values, state);
  } else {
    const HidReportValues values{
        TruncateReading(s.cpuTemperature), TruncateReading(s.cpuLoad),
        TruncateReading(s.cpuClock),       TruncateReading(s.cpuFan),
        TruncateReading(s.cpuPower),       TruncateReading(s.gpuTemperature),
        TruncateReading(s.gpuLoad),        TruncateReading(s.gpuClock),
        TruncateReading(s.gpuFan),         TruncateReading(s.gpuPower)};
    const bool hadDevice = hid_->HasDevice();
    hid_->SendHidReport(values);
    if (hadDevice) {
      report.sent = "HID report";
    } else if (hid_->HasDevice()) {
      report.sent = "HID display opened";
    }
  }
  view_.CycleDone(report);
}

std::string MonitorEngine::BroadcastFrame(const DisplayFrame& frame) {
  // The last held port vanishing is a removal the kernel told us about by EIO/POLLHUP
  // rather than by a notice: the HID path takes over from the next cycle.
  if (link_->Broadcast(frame) == 0) linkPresent_.store(0);
  return DescribeFrame(DecodeFrame(frame));
}

void MonitorEngine::SendNextSlot(const SlotValues& values) { SendNextSlot(values, CopyState()); }

std::string MonitorEngine::SendNextSlot(const SlotValues& values, const DisplayState& state) {
  if (linkPresent_.load() == 0) return {};
  const RotationStep step =
      NextRotationStep(rotation_, state.config.speed, state.allOff, state.flags);
  switch (step.kind) {
    case RotationStep::Kind::kAllOff: return BroadcastFrame(kAllOffFrame);
    case RotationStep::Kind::kSlot:
      if (auto frame = BuildSlotFrame(step.slot, values, state.config.turn, state.unit)) {
        return BroadcastFrame(*frame);
      }
      return {};
    case RotationStep::Kind::kNotDue:
    case RotationStep::Kind::kSilent: return {};
  }
  return {};
}

void MonitorEngine::SendSlotFrame(int slot, const SlotValues& values) {
  const DisplayState state = CopyState();
  if (auto frame = BuildSlotFrame(slot, values, state.config.turn, state.unit)) {
    BroadcastFrame(*frame);
  }
}

void MonitorEngine::SendTemperatureFrame(bool gpu, std::int32_t celsius) {
  const DisplayState state = CopyState();
  if (auto frame = BuildTemperatureFrame(gpu, celsius, state.unit, state.config.turn)) {
    BroadcastFrame(*frame);
  }
}

void MonitorEngine::SendAllOffFrame() { BroadcastFrame(kAllOffFrame); }

}  // namespace quarnel
