// SPDX-License-Identifier: GPL-3.0-or-later
// The link to serial displays: finds them by probing the display's serial ports (and the
// ports the user names) and writes every later frame to each port that answered.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_log.h"
#include "device/display_frame.h"
#include "device/port_writer.h"
#include "device/serial_port.h"

namespace quarnel {

struct SerialLinkOptions {
  std::filesystem::path sysfsRoot = "/sys";
  std::filesystem::path devRoot = "/dev";
  // Ports probed after the enumerated ones (a simulator's pty, a port sysfs does not show).
  std::vector<std::string> extraPorts;
  // Probe every serial port, not only the display's: for a display behind an unusual
  // adapter. Other devices then receive the probe too.
  bool probeAllPorts = false;
  SerialPortOpener open = OpenSerialPort;
  // How long a display has to answer the probe. Tests on a loaded machine may allow more.
  std::chrono::milliseconds probeWait{100};
  // How long a broadcast waits for the ports' writes to end. A display that reads takes a
  // frame at once; one that does not is left writing on its own thread, and its outcome is
  // taken up by a later call.
  std::chrono::milliseconds broadcastWait{50};
  DeviceLog log = LogToStandardError;
  // Called on a port's own thread when a held port's line went down between frames; it
  // must not call the link (DropHungUpPorts lets the port go).
  std::function<void()> onHangUp;
  // Called when every named port was held and one no longer is (hung up, gone, removed,
  // closed by a rescan), on the thread that let it go and under the link's lock: it must not
  // call the link. An owner that retries named ports only while one is missing learns here
  // that the retry is needed again.
  std::function<void()> onNamedPortLost;
};

enum class PortScanStatus {
  kAnswered,
  kSilent,       // nothing within the wait
  kWrongAnswer,  // an answer that does not begin with 0x5C
  kBusy,
  kNotReading,  // the probe could not be written within the wait: nothing reads the port
  kCannotOpen,
  kNotProbed,  // not the display's port: never opened
};

struct PortScanResult {
  std::string path;
  PortScanStatus status = PortScanStatus::kSilent;
  std::string reason;          // kCannotOpen, kNotProbed
  std::uint8_t firstByte = 0;  // kWrongAnswer
};

// "answered", "silent", "silent (answered 0x41)", "busy", "not reading", "cannot open: reason",
// "not probed: not the display: 0403:6001".
std::string DescribeScanResult(const PortScanResult& result);

struct HeldPort {
  std::size_t slot = 0;
  std::string path;
  std::string usbDevpath;  // empty for a port not on USB (a pty, a named port)
};

struct BroadcastResult {
  std::size_t written = 0;  // ports the frame reached
  std::size_t failed = 0;   // ports whose write failed (closed when their device has gone)
  std::size_t pending = 0;  // ports still writing an earlier or this frame (not reading)
  std::size_t held = 0;     // ports still held afterwards
};

// Thread safety: every operation takes the link's mutex, so a rescan on one thread never
// closes a port under a broadcast on another. The readers of the link's state
// (HeldPortCount, HeldPorts, BusyPorts, LastScanResults) never take it: they read a copy
// kept beside it, so a window asking what is connected never waits for a write to a stuck
// display (bounded, but seconds long).
class CSerialLink {
 public:
  static constexpr std::size_t kSlotCount = 255;

  explicit CSerialLink(SerialLinkOptions options = {});
  ~CSerialLink();
  CSerialLink(const CSerialLink&) = delete;
  CSerialLink& operator=(const CSerialLink&) = delete;

  // Closes every held port, lists the ports again and probes the chosen ones all at once.
  // Returns 1 when at least one port answered and is now held, else 0.
  int Scan();

  // Probes again only the extra ports that are not held, keeping every held port and slot;
  // ports that answer take their old slot or the next free one. Returns how many answered.
  // Other serial devices are never probed again this way.
  std::size_t ProbeExtraPorts();

  // Hands the frame to every held port, in slot order, and waits at most broadcastWait for
  // the writes. A port whose device has gone is closed and forgotten; no held port left
  // afterwards means the last display has gone.
  BroadcastResult Broadcast(const DisplayFrame& frame);

  // Ports that answered a probe and have had no frame since: a display just (re)connected.
  std::size_t NewPortCount() const;
  // The frame to the new ports only, as Broadcast does; afterwards none is new.
  BroadcastResult SendToNewPorts(const DisplayFrame& frame);

  // Closes the held ports that belong to the USB device `usbDevpath` (udev's devpath,
  // /devices/...; a port of a device below it counts too) and returns how many ports are
  // still held. Nothing is read from sysfs: the kernel has removed the device's entries by
  // the time udev reports the removal.
  std::size_t ClosePortsOfDevice(std::string_view usbDevpath);

  // Closes the held ports whose device has hung up (a named port's display that went away
  // sends no udev notice; onHangUp says when) and returns how many ports are still held.
  // The outcome of a write that ended after its broadcast returned is told here too.
  std::size_t DropHungUpPorts();

  std::size_t HeldPortCount() const { return held_.load(); }
  // True when ports were named and every one of them is held: ProbeExtraPorts would probe
  // nothing.
  bool NamedPortsHeld() const { return namedHeld_.load(); }
  std::vector<HeldPort> HeldPorts() const;
  // The display's ports that another program held when they were last probed, and that
  // have not been opened since.
  std::vector<std::string> BusyPorts() const;
  // One entry per port the last scan probed, in slot order, then one per port it left alone.
  std::vector<PortScanResult> LastScanResults() const;
  // Takes effect at the next scan.
  void SetProbeAllPorts(bool probeAll);
  // Replaces SerialLinkOptions::onHangUp; only before the first scan.
  void SetOnHangUp(std::function<void()> onHangUp) { options_.onHangUp = std::move(onHangUp); }

 private:
  friend class SerialLinkTestAccess;

  struct PortEntry {
    std::string path;
    std::string usbDevpath;
    // A write failed without the device going away: told once, until a write works again.
    bool writeFailing = false;
    // Answered a probe and has had no frame since.
    bool fresh = false;
    // One of the extra ports (or the enumerated port one of them names).
    bool named = false;
  };

  // What the readers see, copied whenever the port table or a probe changes it.
  struct Published {
    std::vector<HeldPort> held;
    std::vector<std::string> busy;
    std::vector<PortScanResult> scan;
  };

  // Writes one frame to the port in `slot` and waits for the outcome; false for an empty
  // slot and any failed write.
  bool WriteFrame(std::size_t slot, const DisplayFrame& frame);
  // The frame to every held port `chosen` picks, as Broadcast describes.
  BroadcastResult SendTo(const DisplayFrame& frame, const std::function<bool(std::size_t)>& chosen);
  // Acts on a write's outcome: a gone device's port closes, a failing one is told once.
  void Absorb(std::size_t slot, WriteOutcome outcome);
  // Takes up the outcomes of writes that ended since the last look; closes gone ports.
  void AbsorbFinished();
  bool EnumeratePorts();
  // Opens, probes and reads the answers of the given slots' ports; keeps those that answer.
  std::size_t ProbeSlots(const std::vector<std::size_t>& slots);
  void CloseAll();
  void ClosePort(std::size_t slot, const char* why);
  // Keeps the count and the readers' copy in step with the port table; under mutex_.
  void UpdateHeldCount();
  // Tells once when a port of the display turns out held by another program, and once when
  // it is free again.
  void NoteBusy(const std::string& path, PortScanStatus status);
  // Tells once when a port's far side stops taking the probe, until a display answers on it.
  void NoteNotReading(std::size_t slot, bool notReading);

  mutable std::mutex mutex_;
  SerialLinkOptions options_;
  std::vector<PortEntry> entries_;  // slot i belongs to entries_[i]
  std::array<std::unique_ptr<PortWriter>, kSlotCount> ports_;
  std::vector<PortScanResult> lastScan_;
  std::vector<PortScanResult> notProbed_;
  std::vector<std::string> busy_;
  std::vector<std::string> notReading_;
  std::atomic<std::size_t> held_{0};
  std::atomic<bool> namedHeld_{false};

  mutable std::mutex publishedMutex_;
  Published published_;
};

}  // namespace quarnel
