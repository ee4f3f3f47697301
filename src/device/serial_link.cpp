// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/serial_link.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>
#include <thread>

#include "device/port_choice.h"
#include "device/serial_port_enumeration.h"

namespace quarnel {

namespace fs = std::filesystem;

namespace {

// A devpath names a device and everything below it: /devices/usb1/1-1 holds
// /devices/usb1/1-1/1-1.2, not /devices/usb1/1-10.
bool IsWithinDevice(std::string_view devpath, std::string_view device) {
  // An empty device matches nothing, so an empty devpath passed to ClosePortsOfDevice closes no
  // port. A port off USB has an empty devpath, which never starts with a non-empty device.
  if (device.empty() || !devpath.starts_with(device)) return false;
  return devpath.size() == device.size() || devpath[device.size()] == '/';
}

// Example: /dev/ttyACM0 under /devices/usb1/1-2 gives "/devices/usb1/1-2 (/dev/ttyACM0)"; a port
// off USB gives its path alone.
std::string PortText(const std::string& path, const std::string& usbDevpath) {
  return usbDevpath.empty() ? path : usbDevpath + " (" + path + ")";
}

}  // namespace

std::string DescribeScanResult(const PortScanResult& result) {
  switch (result.status) {
    case PortScanStatus::kAnswered: return "answered";
    case PortScanStatus::kSilent: return "silent";
    case PortScanStatus::kWrongAnswer: {
      char text[32];
      // The first byte is printed as two hex digits, for example "silent (answered 0x3F)", which
      // fits in 32 characters.
      std::snprintf(text, sizeof text, "silent (answered 0x%02X)", result.firstByte);
      return text;
    }
    case PortScanStatus::kBusy: return "busy";
    case PortScanStatus::kNotReading: return "not reading";
    case PortScanStatus::kCannotOpen: return "cannot open: " + result.reason;
    case PortScanStatus::kNotProbed: return "not probed: " + result.reason;
  }
  // Reached only for a status value outside the listed ones.
  return "silent";
}

CSerialLink::CSerialLink(SerialLinkOptions options) : options_(std::move(options)) {
  // A missing log becomes a no-op, so every log call below can run without a check.
  if (!options_.log) options_.log = [](const std::string&) {};
}

CSerialLink::~CSerialLink() {
  std::lock_guard lock(mutex_);
  // The owner is going too: nothing is lost that anyone could look for again.
  options_.onNamedPortLost = nullptr;
  CloseAll();
}

// Rebuilds the snapshot that HeldPorts, BusyPorts and LastScanResults read under publishedMutex_.
// Those readers therefore never wait on mutex_ while a probe or write is running.
void CSerialLink::UpdateHeldCount() {
  Published published;
  bool anyNamed = false;
  bool namedHeld = true;
  for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
    // A slot past kSlotCount has an entry but never a writer.
    const bool held = slot < kSlotCount && ports_[slot];
    if (entries_[slot].named) {
      anyNamed = true;
      namedHeld = namedHeld && held;
    }
    if (held) published.held.push_back({slot, entries_[slot].path, entries_[slot].usbDevpath});
  }
  // With no named port at all, namedHeld is false.
  namedHeld = namedHeld && anyNamed;
  // exchange returns the previous state, so the callback runs once per change from all named ports
  // held to not, and not again while one stays lost.
  if (namedHeld_.exchange(namedHeld) && !namedHeld && options_.onNamedPortLost) {
    options_.onNamedPortLost();
  }
  published.busy = busy_;
  published.scan = lastScan_;
  // Ports the choice left alone are listed after the probed ones.
  published.scan.insert(published.scan.end(), notProbed_.begin(), notProbed_.end());
  held_.store(published.held.size());
  std::lock_guard lock(publishedMutex_);
  published_ = std::move(published);
}

// busy_ holds each path at most once, and only changes are logged: kBusy adds a path, any other
// status removes it.
void CSerialLink::NoteBusy(const std::string& path, PortScanStatus status) {
  const auto known = std::find(busy_.begin(), busy_.end(), path);
  if (status == PortScanStatus::kBusy) {
    if (known != busy_.end()) return;
    busy_.push_back(path);
    options_.log("port " + path + " is in use");
    return;
  }
  if (known == busy_.end()) return;
  busy_.erase(known);
  // A port that vanished meanwhile is simply forgotten.
  if (status != PortScanStatus::kCannotOpen) options_.log("port " + path + " is no longer in use");
}

void CSerialLink::NoteNotReading(std::size_t slot, bool notReading) {
  const std::string& path = entries_[slot].path;
  const auto known = std::find(notReading_.begin(), notReading_.end(), path);
  // Nothing to do when the list already agrees with notReading; a port that reads again is removed
  // without a log line.
  if (notReading == (known != notReading_.end())) return;
  if (notReading) {
    notReading_.push_back(path);
    options_.log("serial port " + PortText(path, entries_[slot].usbDevpath) +
                 " does not read: it takes no probe");
  } else {
    notReading_.erase(known);
  }
}

void CSerialLink::CloseAll() {
  // Destroying each PortWriter stops its thread and closes its port before entries_ is cleared.
  for (auto& port : ports_) port.reset();
  entries_.clear();
  UpdateHeldCount();
}

void CSerialLink::ClosePort(std::size_t slot, const char* why) {
  // The entry stays, so its path still names the slot for the log line below and for
  // ProbeExtraPorts.
  ports_[slot].reset();
  UpdateHeldCount();
  options_.log(std::string("serial display ") + why + ": " +
               PortText(entries_[slot].path, entries_[slot].usbDevpath) + "; port closed");
}

// Builds entries_ from the enumeration plus the named ports, with one slot per identity; ports the
// choice refuses go to notProbed_ instead.
bool CSerialLink::EnumeratePorts() {
  const auto enumerated = EnumerateSerialPorts(options_.sysfsRoot, options_.devRoot);
  std::set<std::string> named;
  for (const std::string& name : options_.extraPorts) named.insert(PortIdentity(name));
  std::map<std::string, std::size_t> seen;  // identity -> slot
  auto add = [&](const std::string& path, const std::string& usbDevpath, bool isNamed) {
    // emplace keeps the first slot for an identity; a later duplicate only adds its named flag, so
    // a port both listed and named is probed once.
    const auto [at, added] = seen.emplace(PortIdentity(path), entries_.size());
    if (added) entries_.push_back({path, usbDevpath});
    entries_[at->second].named = entries_[at->second].named || isNamed;
  };
  if (enumerated) {
    for (const SerialPortInfo& port : *enumerated) {
      const bool isNamed = named.contains(PortIdentity(port.path));
      const PortChoice choice = ChoosePort(port, options_.probeAllPorts, isNamed);
      if (choice.probe) {
        add(port.path, port.usbDevpath, isNamed);
      } else {
        notProbed_.push_back({port.path, PortScanStatus::kNotProbed, choice.reason, 0});
      }
    }
  }
  for (const std::string& name : options_.extraPorts) {
    // A named port missing from the enumeration is added with whatever USB devpath sysfs gives for
    // its tty.
    add(name, UsbDeviceOfTty(options_.sysfsRoot, TtyNameOfPort(name)).usbDevpath, true);
  }
  // Ports named by the user are still worth probing when the tty class cannot be read.
  return enumerated.has_value() || !options_.extraPorts.empty();
}

// Starts over: every held port is closed and the lists are rebuilt before probing, so a display
// held before must answer again to stay held.
int CSerialLink::Scan() {
  std::lock_guard lock(mutex_);
  lastScan_.clear();
  notProbed_.clear();
  CloseAll();
  const bool listed = EnumeratePorts();
  // A busy port that is no longer listed has gone (or is no longer the display's).
  std::erase_if(busy_, [this](const std::string& path) {
    return std::none_of(entries_.begin(), entries_.end(),
                        [&path](const PortEntry& entry) { return entry.path == path; });
  });
  if (!listed) {
    UpdateHeldCount();
    return 0;
  }

  lastScan_.resize(entries_.size());
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
    lastScan_[slot].path = entries_[slot].path;
    // Entries past the table still appear in the results, as ports that cannot be opened.
    if (slot >= kSlotCount) {
      lastScan_[slot].status = PortScanStatus::kCannotOpen;
      lastScan_[slot].reason = "no free slot in the port table";
      continue;
    }
    slots.push_back(slot);
  }
  // The result is 1 when any display answered and 0 otherwise.
  return ProbeSlots(slots) > 0 ? 1 : 0;
}

// Probes only named ports that are not held now, leaving every other held port open. A named port
// not yet in entries_ is appended only if it fits in the table.
std::size_t CSerialLink::ProbeExtraPorts() {
  std::lock_guard lock(mutex_);
  std::vector<std::size_t> slots;
  for (const std::string& name : options_.extraPorts) {
    const std::string identity = PortIdentity(name);
    std::size_t slot = 0;
    while (slot < entries_.size() && PortIdentity(entries_[slot].path) != identity) ++slot;
    if (slot < entries_.size()) {
      entries_[slot].named = true;
      if (slot >= kSlotCount || ports_[slot]) continue;
    } else {
      // Here slot equals entries_.size(), so a new entry is refused once the table is full.
      if (slot >= kSlotCount) continue;
      entries_.push_back(
          {name, UsbDeviceOfTty(options_.sysfsRoot, TtyNameOfPort(name)).usbDevpath});
      entries_.back().named = true;
    }
    // Two names with the same identity add the slot only once.
    if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
  }
  lastScan_.resize(entries_.size());
  for (const std::size_t slot : slots) {
    // Results for other slots are kept; only the slots probed now start from a blank result.
    lastScan_[slot] = PortScanResult{};
    lastScan_[slot].path = entries_[slot].path;
  }
  return ProbeSlots(slots);
}

// Writes the probe to every slot first, then waits once and reads every answer, so several ports
// together take about one probeWait.
std::size_t CSerialLink::ProbeSlots(const std::vector<std::size_t>& slots) {
  // Every probe goes out within one wait: a port whose far side never reads takes no more
  // than what is left of it, and holds back neither the others nor the cycle.
  const auto probeStart = std::chrono::steady_clock::now();
  const auto writeDeadline = probeStart + options_.probeWait;
  auto lastProbe = probeStart;
  std::vector<std::pair<std::size_t, std::unique_ptr<SerialPort>>> probed;
  for (const std::size_t slot : slots) {
    PortScanResult& result = lastScan_[slot];
    OpenedPort opened = options_.open(entries_[slot].path);
    if (!opened.port) {
      result.status =
          opened.fault == OpenFault::kBusy ? PortScanStatus::kBusy : PortScanStatus::kCannotOpen;
      result.reason = opened.reason;
      NoteBusy(entries_[slot].path, result.status);
      continue;
    }
    // An opened port is no longer busy; any status other than kBusy clears it.
    NoteBusy(entries_[slot].path, PortScanStatus::kAnswered);
    // Example: with a probeWait of 200 ms and 150 ms already spent on earlier ports, this write
    // gets 50 ms; past the deadline it gets 0.
    const auto left = std::max(std::chrono::milliseconds(0),
                               std::chrono::ceil<std::chrono::milliseconds>(
                                   writeDeadline - std::chrono::steady_clock::now()));
    const WriteOutcome written = opened.port->WriteWithin(kProbeFrame, left);
    if (written != WriteOutcome::kWritten) {
      // kFailed means the far side did not take the probe in time; any other failure counts as a
      // port that cannot be opened.
      result.status = written == WriteOutcome::kFailed ? PortScanStatus::kNotReading
                                                       : PortScanStatus::kCannotOpen;
      result.reason = "the probe could not be written";
      NoteNotReading(slot, written == WriteOutcome::kFailed);
      continue;
    }
    lastProbe = std::chrono::steady_clock::now();
    probed.emplace_back(slot, std::move(opened.port));
  }

  // Each port gets at least the full wait after its own probe.
  if (!probed.empty()) std::this_thread::sleep_until(lastProbe + options_.probeWait);

  std::size_t answered = 0;
  for (auto& [slot, port] : probed) {
    // The buffer is zero-filled, so when nothing is read the recorded firstByte is 0.
    std::array<std::uint8_t, 9> answer{};
    const ReadOutcome read = port->ReadAvailable(answer);
    PortScanResult& result = lastScan_[slot];
    // Only the first byte is checked.
    if (read.count > 0 && answer[0] == kProbeAnswerLead) {
      result.status = PortScanStatus::kAnswered;
      NoteNotReading(slot, false);
      PortEntry& entry = entries_[slot];
      // A display that answers now is a new start, whatever the slot's last one did.
      entry.writeFailing = false;
      entry.fresh = true;
      // The callback runs on the writer's thread and only forwards to onHangUp; it touches none of
      // this link's state.
      ports_[slot] = std::make_unique<PortWriter>(std::move(port), [this] {
        if (options_.onHangUp) options_.onHangUp();
      });
      ++answered;
      continue;
    }
    // Ports that did not answer are destroyed when probed goes out of scope, which closes them.
    result.status = read.count > 0 ? PortScanStatus::kWrongAnswer : PortScanStatus::kSilent;
    result.firstByte = answer[0];
  }
  UpdateHeldCount();
  return answered;
}

// kGone closes the slot. kFailed and kWritten only switch writeFailing, so each change between
// them is logged once.
void CSerialLink::Absorb(std::size_t slot, WriteOutcome outcome) {
  PortEntry& entry = entries_[slot];
  switch (outcome) {
    case WriteOutcome::kGone: ClosePort(slot, "gone (write failed)"); break;
    case WriteOutcome::kFailed:
      // A display that stops reading fails every frame: said once, not every second.
      if (!entry.writeFailing) {
        options_.log("writing to the serial display failed: " +
                     PortText(entry.path, entry.usbDevpath) + "; trying on");
      }
      entry.writeFailing = true;
      break;
    case WriteOutcome::kWritten:
      if (entry.writeFailing) {
        options_.log("writing to the serial display works again: " +
                     PortText(entry.path, entry.usbDevpath));
      }
      entry.writeFailing = false;
      break;
  }
}

// Takes outcomes of writes that ended since the last look, then closes slots whose line hung up.
// ports_[slot] is checked again because Absorb may have closed the slot already.
void CSerialLink::AbsorbFinished() {
  const std::size_t end = std::min(entries_.size(), kSlotCount);
  for (std::size_t slot = 0; slot < end; ++slot) {
    if (!ports_[slot]) continue;
    if (const auto outcome = ports_[slot]->TakeOutcome()) Absorb(slot, *outcome);
    if (ports_[slot] && ports_[slot]->Gone()) ClosePort(slot, "gone (hung up)");
  }
}

bool CSerialLink::WriteFrame(std::size_t slot, const DisplayFrame& frame) {
  std::lock_guard lock(mutex_);
  if (slot >= kSlotCount || !ports_[slot]) return false;
  PortWriter& writer = *ports_[slot];
  const std::uint64_t number = writer.Post(frame);
  // Longer than any write's own bound: the outcome is always known here.
  const auto outcome =
      writer.WaitFor(number, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  // No outcome by the deadline counts as a failed write.
  const WriteOutcome result = outcome.value_or(WriteOutcome::kFailed);
  Absorb(slot, result);
  return result == WriteOutcome::kWritten;
}

// Callers hold mutex_. A slot still writing gets the frame queued and counts as pending. The other
// slots are waited on together against one deadline, so the call lasts at most broadcastWait past
// the posts.
BroadcastResult CSerialLink::SendTo(const DisplayFrame& frame,
                                    const std::function<bool(std::size_t)>& chosen) {
  AbsorbFinished();
  BroadcastResult result;
  const std::size_t end = std::min(entries_.size(), kSlotCount);
  std::vector<std::pair<std::size_t, std::uint64_t>> posted;
  for (std::size_t slot = 0; slot < end; ++slot) {
    if (!ports_[slot] || !chosen(slot)) continue;
    // Sending clears fresh, so SendToNewPorts reaches a newly answered display only until its
    // first frame.
    entries_[slot].fresh = false;
    // Still writing an earlier frame: this one waits on the port's own thread, and the
    // broadcast does not wait for either.
    const bool behind = ports_[slot]->Writing();
    const std::uint64_t number = ports_[slot]->Post(frame);
    if (behind) {
      ++result.pending;
    } else {
      posted.emplace_back(slot, number);
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + options_.broadcastWait;
  for (const auto& [slot, number] : posted) {
    const auto outcome = ports_[slot]->WaitFor(number, deadline);
    if (!outcome) {
      // Not finished by the deadline: the outcome stays in the writer, and AbsorbFinished takes it
      // up later through TakeOutcome.
      ++result.pending;
      continue;
    }
    Absorb(slot, *outcome);
    if (*outcome == WriteOutcome::kWritten) {
      ++result.written;
    } else {
      ++result.failed;
    }
  }
  // Read after Absorb, which may have closed ports.
  result.held = held_.load();
  return result;
}

BroadcastResult CSerialLink::Broadcast(const DisplayFrame& frame) {
  std::lock_guard lock(mutex_);
  return SendTo(frame, [](std::size_t) { return true; });
}

std::size_t CSerialLink::NewPortCount() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (std::size_t slot = 0; slot < std::min(entries_.size(), kSlotCount); ++slot) {
    if (ports_[slot] && entries_[slot].fresh) ++count;
  }
  return count;
}

BroadcastResult CSerialLink::SendToNewPorts(const DisplayFrame& frame) {
  std::lock_guard lock(mutex_);
  return SendTo(frame, [this](std::size_t slot) { return entries_[slot].fresh; });
}

// Closes every held slot on the removed USB device or below it; removing 1-2 also closes a port
// under 1-2.3. Returns how many ports are still held.
std::size_t CSerialLink::ClosePortsOfDevice(std::string_view usbDevpath) {
  std::lock_guard lock(mutex_);
  const std::size_t end = std::min(entries_.size(), kSlotCount);
  for (std::size_t slot = 0; slot < end; ++slot) {
    if (ports_[slot] && IsWithinDevice(entries_[slot].usbDevpath, usbDevpath)) {
      ClosePort(slot, "removed");
    }
  }
  return held_.load();
}

// Returns the held count after taking up outcomes and closing ports whose line hung up.
std::size_t CSerialLink::DropHungUpPorts() {
  std::lock_guard lock(mutex_);
  AbsorbFinished();
  return held_.load();
}

// Reads the snapshot rather than the live state, so it never waits on a probe that holds mutex_.
std::vector<HeldPort> CSerialLink::HeldPorts() const {
  std::lock_guard lock(publishedMutex_);
  return published_.held;
}

std::vector<std::string> CSerialLink::BusyPorts() const {
  std::lock_guard lock(publishedMutex_);
  return published_.busy;
}

std::vector<PortScanResult> CSerialLink::LastScanResults() const {
  std::lock_guard lock(publishedMutex_);
  return published_.scan;
}

// Takes effect at the next Scan, when EnumeratePorts chooses the ports.
void CSerialLink::SetProbeAllPorts(bool probeAll) {
  std::lock_guard lock(mutex_);
  options_.probeAllPorts = probeAll;
}

}  // namespace quarnel
