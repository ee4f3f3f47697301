// The link to serial displays: finds them by probing every serial port and writes every
// later frame to each port that answered.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/display_frame.h"
#include "device/serial_port.h"

namespace quarnel {

struct SerialLinkOptions {
  std::filesystem::path sysfsRoot = "/sys";
  std::filesystem::path devRoot = "/dev";
  // Ports probed after the enumerated ones (a simulator's pty, a port sysfs does not show).
  std::vector<std::string> extraPorts;
  SerialPortOpener open = OpenSerialPort;
  // How long a display has to answer the probe. Tests on a loaded machine may allow more.
  std::chrono::milliseconds probeWait{100};
};

enum class PortScanStatus {
  kAnswered,
  kSilent,       // nothing within the wait
  kWrongAnswer,  // an answer that does not begin with 0x5C
  kBusy,
  kCannotOpen,
};

struct PortScanResult {
  std::string path;
  PortScanStatus status = PortScanStatus::kSilent;
  std::string reason;          // kCannotOpen
  std::uint8_t firstByte = 0;  // kWrongAnswer
};

// "answered", "silent", "silent (answered 0x41)", "busy", "cannot open: reason".
std::string DescribeScanResult(const PortScanResult& result);

struct HeldPort {
  std::size_t slot = 0;
  std::string path;
};

// Thread safety: every operation takes the link's mutex, so a rescan on one thread never
// closes a port under a broadcast on another.
class CSerialLink {
 public:
  static constexpr std::size_t kSlotCount = 255;

  explicit CSerialLink(SerialLinkOptions options = {});
  ~CSerialLink();
  CSerialLink(const CSerialLink&) = delete;
  CSerialLink& operator=(const CSerialLink&) = delete;

  // Closes every held port, lists the ports again and probes them all at once. Returns 1
  // when at least one port answered and is now held, else 0.
  int Scan();

  // Probes again only the extra ports that are not held, keeping every held port and slot;
  // ports that answer take their old slot or the next free one. Returns how many answered.
  // Other serial devices are never probed again this way.
  std::size_t ProbeExtraPorts();

  // Writes one frame to the port in `slot`. A port whose device has gone is closed and
  // forgotten; false for that and for any failed write.
  bool WriteFrame(std::size_t slot, const DisplayFrame& frame);

  // Writes the frame to every held port in slot order, ignoring failures. Returns how many
  // ports are still held afterwards: 0 means the last display has gone, which the owner
  // treats like a removal (its link-present flag drops).
  std::size_t Broadcast(const DisplayFrame& frame);

  // Closes the held ports whose tty belongs to the USB device at `usbDevicePath` (a sysfs
  // device folder) and returns how many ports are still held.
  std::size_t ClosePortsOfDevice(const std::filesystem::path& usbDevicePath);

  std::size_t HeldPortCount() const;
  std::vector<HeldPort> HeldPorts() const;
  // One entry per port the last scan looked at, in slot order.
  std::vector<PortScanResult> LastScanResults() const;
  // Replaces the extra ports; takes effect at the next scan.
  void SetExtraPorts(std::vector<std::string> ports);

 private:
  bool EnumeratePorts();
  // Opens, probes and reads the answers of the given slots' ports; keeps those that answer.
  std::size_t ProbeSlots(const std::vector<std::size_t>& slots);
  void CloseAll();
  bool WriteSlot(std::size_t slot, const DisplayFrame& frame);
  std::size_t CountHeld() const;

  mutable std::mutex mutex_;
  SerialLinkOptions options_;
  std::vector<std::string> portNames_;
  std::array<std::unique_ptr<SerialPort>, kSlotCount> ports_;
  std::vector<PortScanResult> lastScan_;
};

}  // namespace quarnel
