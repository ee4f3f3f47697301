#include "device/serial_link.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>
#include <thread>

#include "device/serial_port_enumeration.h"

namespace quarnel {

namespace fs = std::filesystem;

namespace {

// The same port reached through two names (an enumerated tty and a --port, a symlink) must
// be probed once: the second open would only find it locked by ourselves.
std::string IdentityOf(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  return error ? path : resolved.string();
}

bool IsWithin(const fs::path& path, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
         folder.end();
}

}  // namespace

std::string DescribeScanResult(const PortScanResult& result) {
  switch (result.status) {
    case PortScanStatus::kAnswered: return "answered";
    case PortScanStatus::kSilent: return "silent";
    case PortScanStatus::kWrongAnswer: {
      char text[32];
      std::snprintf(text, sizeof text, "silent (answered 0x%02X)", result.firstByte);
      return text;
    }
    case PortScanStatus::kBusy: return "busy";
    case PortScanStatus::kCannotOpen: return "cannot open: " + result.reason;
  }
  return "silent";
}

CSerialLink::CSerialLink(SerialLinkOptions options) : options_(std::move(options)) {}

CSerialLink::~CSerialLink() {
  std::lock_guard lock(mutex_);
  CloseAll();
}

void CSerialLink::CloseAll() {
  for (auto& port : ports_) port.reset();
  portNames_.clear();
}

bool CSerialLink::EnumeratePorts() {
  const auto enumerated = EnumerateSerialPorts(options_.sysfsRoot, options_.devRoot);
  std::set<std::string> seen;
  auto add = [&](const std::string& name) {
    if (seen.insert(IdentityOf(name)).second) portNames_.push_back(name);
  };
  if (enumerated) {
    for (const std::string& name : *enumerated) add(name);
  }
  for (const std::string& name : options_.extraPorts) add(name);
  // Ports named by the user are still worth probing when the tty class cannot be read.
  return enumerated.has_value() || !options_.extraPorts.empty();
}

int CSerialLink::Scan() {
  std::lock_guard lock(mutex_);
  CloseAll();
  lastScan_.clear();
  if (!EnumeratePorts()) return 0;

  lastScan_.resize(portNames_.size());
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < portNames_.size(); ++slot) {
    lastScan_[slot].path = portNames_[slot];
    if (slot >= kSlotCount) {
      lastScan_[slot].status = PortScanStatus::kCannotOpen;
      lastScan_[slot].reason = "no free slot in the port table";
      continue;
    }
    slots.push_back(slot);
  }
  return ProbeSlots(slots) > 0 ? 1 : 0;
}

std::size_t CSerialLink::ProbeExtraPorts() {
  std::lock_guard lock(mutex_);
  std::vector<std::size_t> slots;
  for (const std::string& name : options_.extraPorts) {
    const std::string identity = IdentityOf(name);
    std::size_t slot = 0;
    while (slot < portNames_.size() && IdentityOf(portNames_[slot]) != identity) ++slot;
    if (slot < portNames_.size() && (slot >= kSlotCount || ports_[slot])) continue;
    if (slot == portNames_.size()) {
      if (slot >= kSlotCount) continue;
      portNames_.push_back(name);
    }
    if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
  }
  lastScan_.resize(portNames_.size());
  for (const std::size_t slot : slots) {
    lastScan_[slot] = PortScanResult{};
    lastScan_[slot].path = portNames_[slot];
  }
  return ProbeSlots(slots);
}

std::size_t CSerialLink::ProbeSlots(const std::vector<std::size_t>& slots) {
  std::vector<std::size_t> probed;
  for (const std::size_t slot : slots) {
    PortScanResult& result = lastScan_[slot];
    OpenedPort opened = options_.open(portNames_[slot]);
    if (!opened.port) {
      result.status =
          opened.fault == OpenFault::kBusy ? PortScanStatus::kBusy : PortScanStatus::kCannotOpen;
      result.reason = opened.reason;
      continue;
    }
    if (opened.port->Write(kProbeFrame) != WriteOutcome::kWritten) {
      result.status = PortScanStatus::kCannotOpen;
      result.reason = "the probe could not be written";
      continue;
    }
    ports_[slot] = std::move(opened.port);
    probed.push_back(slot);
  }

  // Every probe is on its way: one wait serves all ports, and each port still gets at
  // least the full wait after its own probe.
  if (!probed.empty()) std::this_thread::sleep_for(options_.probeWait);

  std::size_t answered = 0;
  for (const std::size_t slot : probed) {
    std::array<std::uint8_t, 9> answer{};
    const ReadOutcome read = ports_[slot]->ReadAvailable(answer);
    PortScanResult& result = lastScan_[slot];
    if (read.count > 0 && answer[0] == kProbeAnswerLead) {
      result.status = PortScanStatus::kAnswered;
      ++answered;
      continue;
    }
    result.status = read.count > 0 ? PortScanStatus::kWrongAnswer : PortScanStatus::kSilent;
    result.firstByte = answer[0];
    ports_[slot].reset();
  }
  return answered;
}

bool CSerialLink::WriteSlot(std::size_t slot, const DisplayFrame& frame) {
  if (slot >= kSlotCount || !ports_[slot]) return false;
  const WriteOutcome outcome = ports_[slot]->Write(frame);
  if (outcome == WriteOutcome::kGone) ports_[slot].reset();
  return outcome == WriteOutcome::kWritten;
}

bool CSerialLink::WriteFrame(std::size_t slot, const DisplayFrame& frame) {
  std::lock_guard lock(mutex_);
  return WriteSlot(slot, frame);
}

std::size_t CSerialLink::Broadcast(const DisplayFrame& frame) {
  std::lock_guard lock(mutex_);
  const std::size_t end = std::min(portNames_.size(), kSlotCount);
  for (std::size_t slot = 0; slot < end; ++slot) WriteSlot(slot, frame);
  return CountHeld();
}

std::size_t CSerialLink::ClosePortsOfDevice(const fs::path& usbDevicePath) {
  std::lock_guard lock(mutex_);
  std::error_code error;
  const fs::path device = fs::canonical(usbDevicePath, error);
  if (error) return CountHeld();
  const std::size_t end = std::min(portNames_.size(), kSlotCount);
  for (std::size_t slot = 0; slot < end; ++slot) {
    if (!ports_[slot]) continue;
    const fs::path ttyDevice =
        options_.sysfsRoot / "class" / "tty" / TtyNameOfPort(portNames_[slot]) / "device";
    std::error_code ignored;
    const fs::path resolved = fs::canonical(ttyDevice, ignored);
    if (!ignored && IsWithin(resolved, device)) ports_[slot].reset();
  }
  return CountHeld();
}

std::size_t CSerialLink::CountHeld() const {
  return static_cast<std::size_t>(std::count_if(ports_.begin(), ports_.end(),
                                                [](const auto& port) { return port != nullptr; }));
}

std::size_t CSerialLink::HeldPortCount() const {
  std::lock_guard lock(mutex_);
  return CountHeld();
}

std::vector<HeldPort> CSerialLink::HeldPorts() const {
  std::lock_guard lock(mutex_);
  std::vector<HeldPort> held;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (ports_[slot]) held.push_back({slot, portNames_[slot]});
  }
  return held;
}

std::vector<PortScanResult> CSerialLink::LastScanResults() const {
  std::lock_guard lock(mutex_);
  return lastScan_;
}

void CSerialLink::SetExtraPorts(std::vector<std::string> ports) {
  std::lock_guard lock(mutex_);
  options_.extraPorts = std::move(ports);
}

}  // namespace quarnel
