#include "hardware/network_adapter_reader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "hardware/text_file.h"
#include "hardware/utf8_text.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

constexpr long kArpLoopback = 772;

std::optional<long> ReadNumber(const fs::path& path) {
  const std::optional<std::string> content = ReadTextFile(path.string());
  if (!content) return std::nullopt;
  long value = 0;
  const char* begin = content->data();
  const char* end = begin + content->size();
  const auto [next, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || next == begin) return std::nullopt;
  return value;
}

struct Interface {
  std::string name;
  fs::path folder;
  long index = std::numeric_limits<long>::max();
};

std::string LinkTargetName(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  if (error) return {};
  return target.filename().string();
}

std::string DatabaseModel(const std::string& root, const std::string& entry) {
  const std::optional<std::string> content =
      ReadTextFile(UnderRoot(root, "/run/udev/data/" + entry));
  if (!content) return {};
  return UdevProperty(*content, "ID_MODEL_FROM_DATABASE");
}

std::string AdapterName(const std::string& root, const Interface& interface) {
  std::string name;
  if (interface.index != std::numeric_limits<long>::max()) {
    name = DatabaseModel(root, "n" + std::to_string(interface.index));
    if (!name.empty()) return name;
  }
  const fs::path device = interface.folder / "device";
  const std::string deviceName = LinkTargetName(device);
  if (!deviceName.empty()) {
    std::vector<std::string> subsystems;
    const std::string subsystem = LinkTargetName(device / "subsystem");
    if (!subsystem.empty()) {
      subsystems.push_back(subsystem);
    } else {
      subsystems = {"pci", "usb"};
    }
    for (const std::string& each : subsystems) {
      name = DatabaseModel(root, "+" + each + ":" + deviceName);
      if (!name.empty()) return name;
      // A USB adapter's interface ("1-2:1.0") carries no model; its device ("1-2") does.
      const auto colon = deviceName.find(':');
      if (each == "usb" && colon != std::string::npos) {
        name = DatabaseModel(root, "+usb:" + deviceName.substr(0, colon));
        if (!name.empty()) return name;
      }
    }
  }
  return interface.name;
}

}  // namespace

std::string UdevProperty(const std::string& content, const std::string& key) {
  const std::string prefix = "E:" + key + "=";
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      std::string value = line.substr(prefix.size());
      while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
      return ValidUtf8(value);
    }
  }
  return {};
}

std::string ReadNetworkAdapterName(const std::string& root) {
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
    if (ReadNumber(interface.folder / "type") == kArpLoopback) continue;
    if (const std::optional<long> index = ReadNumber(interface.folder / "ifindex")) {
      interface.index = *index;
    }
    interfaces.push_back(std::move(interface));
  }
  if (interfaces.empty()) return {};
  const auto first = std::min_element(
      interfaces.begin(), interfaces.end(), [](const Interface& a, const Interface& b) {
        return a.index != b.index ? a.index < b.index : a.name < b.name;
      });
  return ValidUtf8(AdapterName(root, *first));
}

}  // namespace quarnel
