// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/network_adapter_reader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "hardware/device_database.h"
#include "hardware/text_file.h"
#include "text/bounded_file.h"
#include "text/key_value.h"
#include "text/utf8_text.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// The value the kernel writes to a loopback interface's sysfs `type` file.
constexpr long kArpLoopback = 772;

// Parses a leading decimal number and ignores whatever follows it, such as the trailing newline.
// Gives nothing when the file cannot be read or starts with no digits.
std::optional<long> ReadNumber(const fs::path& path) {
  const text::FileText file = text::ReadBoundedFile(path, kMaxSystemFileBytes);
  if (!file.ok()) return std::nullopt;
  long value = 0;
  const char* begin = file.text.data();
  const char* end = begin + file.text.size();
  const auto [next, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || next == begin) return std::nullopt;
  return value;
}

struct Interface {
  std::string name;
  fs::path folder;
  // The maximum stands for "no index read", so such interfaces sort after every indexed one.
  long index = std::numeric_limits<long>::max();
};

// Tries udev's record of the interface itself ("n" plus its ifindex), then the device behind its
// `device` link, then falls back to the interface name.
std::string AdapterName(DeviceDatabase& database, const Interface& interface) {
  std::string name;
  if (interface.index != std::numeric_limits<long>::max()) {
    name = database.NameOfRecord("n" + std::to_string(interface.index));
    if (!name.empty()) return name;
  }
  name = database.NameOf(interface.folder / "device");
  return name.empty() ? interface.name : name;
}

}  // namespace

std::string ReadNetworkAdapterName(const std::string& root) {
  DeviceDatabase database(root);
  return ReadNetworkAdapterName(root, database);
}

std::string ReadNetworkAdapterName(const std::string& root, DeviceDatabase& database) {
  const fs::path netFolder = UnderRoot(root, "/sys/class/net");
  std::error_code error;
  std::vector<Interface> interfaces;
  for (fs::directory_iterator it(netFolder, error), end; !error && it != end; it.increment(error)) {
    Interface interface;
    interface.name = it->path().filename().string();
    interface.folder = it->path();
    std::error_code linkError;
    // Virtual interfaces (bridges, tunnels, containers' veths) have no device behind them.
    if (!fs::exists(fs::symlink_status(interface.folder / "device", linkError))) continue;
    // An optional compared with a number is false when empty, so an interface whose `type` cannot
    // be read is kept.
    if (ReadNumber(interface.folder / "type") == kArpLoopback) continue;
    if (const std::optional<long> index = ReadNumber(interface.folder / "ifindex")) {
      interface.index = *index;
    }
    interfaces.push_back(std::move(interface));
  }
  if (interfaces.empty()) return {};
  // Lowest index wins, with the name breaking ties. For example, with lo skipped, eth0 at index 2
  // beats wlan0 at index 3.
  const auto first = std::min_element(
      interfaces.begin(), interfaces.end(), [](const Interface& a, const Interface& b) {
        return a.index != b.index ? a.index < b.index : a.name < b.name;
      });
  return text::ValidUtf8(AdapterName(database, *first));
}

}  // namespace quarnel
