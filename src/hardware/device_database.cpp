// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/device_database.h"

#include <charconv>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "hardware/text_file.h"
#include "text/bounded_file.h"
#include "text/key_value.h"
#include "text/lines.h"
#include "text/trim.h"
#include "text/utf8_text.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// pci.ids is about 1.4 MB today; the cap leaves it room to grow and keeps a corrupt or
// endless file out.
constexpr std::size_t kMaxPciIdsBytes = 32u << 20;

// Trims the text, drops an optional "0x" prefix and accepts only when every remaining character
// parses as hex. For example, sysfs "0x10de\n" gives 0x10de, while "", "0x", "10dg" or a value too
// large for unsigned give nothing.
std::optional<unsigned> ParseHex(std::string_view text) {
  text = text::Trim(text);
  if (text.rfind("0x", 0) == 0) text.remove_prefix(2);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

// A line "<4 hex digits>  <name>" after `tabs` tabs: the id and the name.
std::optional<std::pair<unsigned, std::string_view>> IdLine(std::string_view line,
                                                            std::size_t tabs) {
  // Strips exactly `tabs` leading tabs. A line with more tabs, such as a two-tab subsystem line
  // asked for at one tab, keeps a tab where the digits must start, so from_chars rejects it.
  for (std::size_t i = 0; i < tabs; ++i) {
    if (line.empty() || line.front() != '\t') return {};
    line.remove_prefix(1);
  }
  // The id is the first four characters, a space must sit at index 4, and at least one character
  // must follow it. For example, "10de  NVIDIA Corporation" gives 0x10de and the name trimmed from
  // index 5 on.
  if (line.size() < 6 || line[4] != ' ') return {};
  unsigned id = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + 4, id, 16);
  if (error != std::errc() || end != line.data() + 4) return {};
  return std::make_pair(id, text::Trim(line.substr(5)));
}

// The last component of a symlink's target, or empty when the path is not a link or cannot be
// read. NameOf relies on that empty result to tell a `device` link from a device's own folder.
std::string LinkTargetName(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.filename().string();
}

}  // namespace

std::string UdevRecordName(std::string_view record) {
  const std::string vendor = text::UdevProperty(record, "ID_VENDOR_FROM_DATABASE").value_or("");
  const std::string model = text::UdevProperty(record, "ID_MODEL_FROM_DATABASE").value_or("");
  // A space goes in only between two non-empty parts. With one part empty, the plain concatenation
  // is just the other part, and with both empty the name is empty.
  const std::string name = vendor.empty() || model.empty() ? vendor + model : vendor + " " + model;
  return text::ValidUtf8(name);
}

// One pass in two phases: top-level vendor lines until the vendor matches, then the tab-indented
// device lines right under that vendor. vendorName views into `pciIds`, so it stays valid for the
// whole call.
std::string PciIdsName(std::string_view pciIds, unsigned vendor, unsigned device) {
  std::string_view rest = pciIds;
  text::Line each;
  std::optional<std::string_view> vendorName;
  while (text::NextLine(rest, each)) {
    const std::string_view line = each.content;
    // Comments and blank lines are skipped in both phases, so they neither end a vendor's device
    // list nor match an id.
    if (line.empty() || line.front() == '#') continue;
    if (!vendorName) {
      // The device classes ("C 03  Display controller") follow the vendors and end them.
      if (line.rfind("C ", 0) == 0) break;
      const auto id = IdLine(line, 0);
      if (id && id->first == vendor) vendorName = id->second;
      continue;
    }
    if (line.front() != '\t') break;  // the next vendor: the device is not listed
    // Two-tab subsystem lines under a device fail IdLine at one tab and are passed over without
    // ending the search.
    const auto id = IdLine(line, 1);
    if (id && id->first == device) {
      return text::ValidUtf8(std::string(*vendorName) + " " + std::string(id->second));
    }
  }
  // Reached when the vendor was never found, when the device list ended, or when the text ran out.
  if (!vendorName) return {};
  char unknown[16];
  // The device is masked to 16 bits so %04x prints at most four digits and fits the buffer. For
  // example, a known vendor with unlisted device 0x2d04 gives "<vendor> Device 2d04".
  std::snprintf(unknown, sizeof unknown, " Device %04x", device & 0xFFFFu);
  return text::ValidUtf8(std::string(*vendorName) + unknown);
}

DeviceDatabase::DeviceDatabase(std::string root) : root_(std::move(root)) {}

// Empty when the record cannot be read, including when it is larger than kMaxSystemFileBytes, as
// well as when it carries neither database property.
std::string DeviceDatabase::NameOfRecord(const std::string& entry) const {
  const text::FileText file =
      text::ReadBoundedFile(UnderRoot(root_, "/run/udev/data/" + entry), kMaxSystemFileBytes);
  return file.ok() ? UdevRecordName(file.text) : std::string();
}

std::string DeviceDatabase::NameOf(const fs::path& sysDevice) {
  // A `device` link names the device by its target; a device's own folder by its name.
  std::string device = LinkTargetName(sysDevice);
  if (device.empty()) device = sysDevice.filename().string();
  if (device.empty()) return {};
  const std::string subsystem = LinkTargetName(sysDevice / "subsystem");
  std::vector<std::string> subsystems;
  if (!subsystem.empty()) {
    subsystems.push_back(subsystem);
  } else {
    subsystems = {"pci", "usb"};
  }
  for (const std::string& each : subsystems) {
    // udev names its records "+<subsystem>:<device>", such as "+pci:0000:0a:00.0". Without a
    // `subsystem` link, both the pci and the usb forms are tried in that order.
    std::string name = NameOfRecord("+" + each + ":" + device);
    if (!name.empty()) return name;
    // A USB interface ("1-2:1.0") may carry no name; its device ("1-2") does.
    const auto colon = device.find(':');
    if (each == "usb" && colon != std::string::npos) {
      name = NameOfRecord("+usb:" + device.substr(0, colon));
      if (!name.empty()) return name;
    }
  }
  // The PCI id list is only consulted when the subsystem is pci or unknown. A usb or any other
  // subsystem with no udev name yields empty.
  if (subsystem.empty() || subsystem == "pci") return PciName(sysDevice);
  return {};
}

// Reads the sysfs `vendor` and `device` files as hex. If either is missing or malformed, the
// lookup gives up before touching the id list.
std::string DeviceDatabase::PciName(const fs::path& sysDevice) {
  const auto id = [&sysDevice](const char* file) -> std::optional<unsigned> {
    const text::FileText text = text::ReadBoundedFile(sysDevice / file, 64);
    return text.ok() ? ParseHex(text.text) : std::nullopt;
  };
  const auto vendor = id("vendor");
  const auto device = id("device");
  if (!vendor || !device) return {};
  // pciIds_ is set to empty text before either file is tried, so a machine with neither file reads
  // none again on later lookups. PciIdsName then finds no vendor in the empty text and returns
  // empty.
  if (!pciIds_) {
    pciIds_.emplace();
    for (const char* path : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
      text::FileText file = text::ReadBoundedFile(UnderRoot(root_, path), kMaxPciIdsBytes);
      if (file.ok()) {
        *pciIds_ = std::move(file.text);
        break;
      }
    }
  }
  return PciIdsName(*pciIds_, *vendor, *device);
}

}  // namespace quarnel
