#include "device/serial_port_enumeration.h"

#include <algorithm>
#include <system_error>

#include "text/bounded_file.h"
#include "text/trim.h"

namespace quarnel {

namespace fs = std::filesystem;

namespace {

// sysfs attributes read here are a few bytes; anything longer is not what we look for.
constexpr std::size_t kAttributeLimit = 256;

std::optional<std::string> Attribute(const fs::path& file) {
  const text::FileText read = text::ReadBoundedFile(file, kAttributeLimit);
  if (!read.ok()) return std::nullopt;
  return std::string(text::Trim(read.text));
}

// 8250-style drivers register a tty for every possible UART slot; an empty slot reports
// type 0, and opening it only fails.
bool IsEmptyUartSlot(const fs::path& ttyDir) { return Attribute(ttyDir / "type") == "0"; }

// How far above a tty's device its USB device may sit: interface, usb-serial port.
constexpr int kUsbSearchDepth = 4;

}  // namespace

SerialPortInfo UsbDeviceOfTty(const fs::path& sysfsRoot, const std::string& ttyName) {
  SerialPortInfo info;
  if (ttyName.empty() || ttyName == "." || ttyName == "..") return info;
  // "device/.." is resolved by the kernel after following the link, so this walks the real
  // device tree without resolving any path ourselves.
  fs::path dir = sysfsRoot / "class" / "tty" / ttyName / "device";
  for (int level = 0; level < kUsbSearchDepth; ++level, dir /= "..") {
    const auto vendor = Attribute(dir / "idVendor");
    const auto product = Attribute(dir / "idProduct");
    if (!vendor || !product) continue;
    info.usbId = UsbIdText(*vendor, *product);
    std::error_code deviceError;
    std::error_code rootError;
    const fs::path device = fs::canonical(dir, deviceError);
    const fs::path root = fs::canonical(sysfsRoot, rootError);
    if (!deviceError && !rootError) {
      const fs::path relative = device.lexically_relative(root);
      if (!relative.empty() && *relative.begin() != "..") info.usbDevpath = "/" + relative.string();
    }
    return info;
  }
  return info;
}

std::optional<std::vector<SerialPortInfo>> EnumerateSerialPorts(const fs::path& sysfsRoot,
                                                                const fs::path& devRoot) {
  std::error_code error;
  fs::directory_iterator entries(sysfsRoot / "class" / "tty", error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : entries) {
    std::error_code ignored;
    if (!fs::exists(entry.path() / "device", ignored)) continue;
    if (IsEmptyUartSlot(entry.path())) continue;
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<SerialPortInfo> ports;
  ports.reserve(names.size());
  for (const std::string& name : names) {
    SerialPortInfo info = UsbDeviceOfTty(sysfsRoot, name);
    info.path = (devRoot / name).string();
    ports.push_back(std::move(info));
  }
  return ports;
}

std::string TtyNameOfPort(const std::string& portPath) {
  std::error_code error;
  const fs::path resolved = fs::canonical(portPath, error);
  return (error ? fs::path(portPath) : resolved).filename().string();
}

}  // namespace quarnel
