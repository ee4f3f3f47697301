#include "device/serial_port_enumeration.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace quarnel {

namespace fs = std::filesystem;

namespace {

// 8250-style drivers register a tty for every possible UART slot; an empty slot reports
// type 0, and opening it only fails.
bool IsEmptyUartSlot(const fs::path& ttyDir) {
  std::ifstream typeFile(ttyDir / "type");
  int type = -1;
  return typeFile >> type && type == 0;
}

}  // namespace

std::optional<std::vector<std::string>> EnumerateSerialPorts(const fs::path& sysfsRoot,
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
  std::vector<std::string> ports;
  ports.reserve(names.size());
  for (const std::string& name : names) ports.push_back((devRoot / name).string());
  return ports;
}

std::string TtyNameOfPort(const std::string& portPath) {
  std::error_code error;
  const fs::path resolved = fs::canonical(portPath, error);
  return (error ? fs::path(portPath) : resolved).filename().string();
}

}  // namespace quarnel
