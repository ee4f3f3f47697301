// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/serial_port_enumeration.h"

#include <sys/stat.h>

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

// Where a sysfs entry (relative to the sysfs root) really is: a link is read and joined
// by hand. Device folders of sysfs are never links themselves, so one step is enough, and
// nothing here calls realpath(), which some test environments (umockdev) do not support on
// every path. Nothing when the link leads outside the tree.
std::optional<fs::path> Resolve(const fs::path& sysfsRoot, const fs::path& entry) {
  std::error_code error;
  const fs::path target = fs::read_symlink(sysfsRoot / entry, error);
  fs::path resolved = error ? entry : (entry.parent_path() / target).lexically_normal();
  if (!error && target.is_absolute()) return std::nullopt;
  if (resolved.empty() || *resolved.begin() == "..") return std::nullopt;
  return resolved;
}

}  // namespace

SerialPortInfo UsbDeviceOfTty(const fs::path& sysfsRoot, const std::string& ttyName) {
  SerialPortInfo info;
  if (ttyName.empty() || ttyName == "." || ttyName == ".." ||
      ttyName.find('/') != std::string::npos) {
    return info;
  }
  const auto tty = Resolve(sysfsRoot, fs::path("class") / "tty" / ttyName);
  if (!tty) return info;
  auto device = Resolve(sysfsRoot, *tty / "device");
  for (int level = 0; device && !device->empty() && level < kUsbSearchDepth; ++level) {
    const auto vendor = Attribute(sysfsRoot / *device / "idVendor");
    const auto product = Attribute(sysfsRoot / *device / "idProduct");
    if (vendor && product) {
      info.usbId = UsbIdText(*vendor, *product);
      info.usbDevpath = "/" + device->generic_string();
      return info;
    }
    device = device->parent_path();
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
  // Link by link, as Resolve does: no realpath().
  constexpr int kMaxLinks = 40;
  fs::path path = portPath;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : (path.parent_path() / target).lexically_normal();
  }
  return path.filename().string();
}

// The node itself tells (stat follows every link), without resolving any path.
std::string PortIdentity(const std::string& portPath) {
  struct stat node = {};
  if (::stat(portPath.c_str(), &node) != 0) return portPath;
  return std::to_string(node.st_dev) + ":" + std::to_string(node.st_ino);
}

}  // namespace quarnel
