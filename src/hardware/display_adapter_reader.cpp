// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/display_adapter_reader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "hardware/device_database.h"
#include "hardware/text_file.h"
#include "text/bounded_file.h"
#include "text/trim.h"
#include "text/utf8_text.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// The trimmed text of a small sysfs file, or empty when it cannot be read.
std::string FileWord(const fs::path& path) {
  const text::FileText file = text::ReadBoundedFile(path, 64);
  return file.ok() ? std::string(text::Trim(file.text)) : std::string();
}

}  // namespace

std::vector<std::string> ReadDisplayAdapterNames(const std::string& root,
                                                 DeviceDatabase& database) {
  struct Adapter {
    bool drivesScreen;
    std::string slot;
    std::string name;
  };
  std::vector<Adapter> adapters;
  std::error_code error;
  const fs::path bus = UnderRoot(root, "/sys/bus/pci/devices");
  // An unreadable bus folder or a failing step ends the walk, keeping whatever adapters were
  // already gathered. No error is reported.
  for (fs::directory_iterator it(bus, error), end; !error && it != end; it.increment(error)) {
    const fs::path device = it->path();
    // "0x030000" VGA, "0x030200" 3D controller, "0x038000" other display controller.
    const std::string pciClass = FileWord(device / "class");
    // Only "0x" plus six hex digits with base class 03 passes. For example, "0x030200" is kept,
    // while "0x020000" or a short "0x0300" are skipped.
    if (pciClass.size() != 8 || pciClass.rfind("0x03", 0) != 0) continue;
    // Any `boot_vga` other than exactly "1", including a missing file, counts as not driving the
    // screen.
    Adapter adapter{FileWord(device / "boot_vga") == "1", device.filename().string(),
                    database.NameOf(device)};
    if (adapter.name.empty()) {
      std::error_code linkError;
      // Spelled out: on Windows a path's native text is wide and does not become a string
      // by itself.
      const std::string driver = fs::read_symlink(device / "driver", linkError).filename().string();
      adapter.name = driver.empty() ? adapter.slot : driver + " " + adapter.slot;
    }
    adapters.push_back(std::move(adapter));
  }
  std::sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) {
    return a.drivesScreen != b.drivesScreen ? a.drivesScreen : a.slot < b.slot;
  });
  std::vector<std::string> names;
  // ValidUtf8 runs here, so the driver-and-slot fallback names are covered as well as database
  // names.
  for (Adapter& adapter : adapters) names.push_back(text::ValidUtf8(adapter.name));
  return names;
}

// A fresh database per call, so the PCI id list is loaded again unless a caller passes a shared
// one.
std::vector<std::string> ReadDisplayAdapterNames(const std::string& root) {
  DeviceDatabase database(root);
  return ReadDisplayAdapterNames(root, database);
}

}  // namespace quarnel
