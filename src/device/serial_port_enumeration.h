// Which serial ports the machine has: the ttys of /sys/class/tty with a device behind them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarnel {

// Device paths (devRoot/NAME) of every tty under sysfsRoot/class/tty that has a `device`
// link, sorted by name; legacy UART slots that the kernel reports as type 0 (no hardware)
// are left out. Nothing when the tty class cannot be read.
std::optional<std::vector<std::string>> EnumerateSerialPorts(const std::filesystem::path& sysfsRoot,
                                                             const std::filesystem::path& devRoot);

// The kernel name of the tty a port path leads to ("/tmp/disp" -> "/dev/pts/3" -> "3").
std::string TtyNameOfPort(const std::string& portPath);

}  // namespace quarnel
