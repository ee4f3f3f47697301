// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensors_dump.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace quarnel::test {
namespace fs = std::filesystem;
namespace {

// One printed unit: its text in the dump, the hwmon attribute kind it belongs to, and the factor
// that turns the printed value into the integer sysfs stores.
struct Unit {
  const char* text;
  const char* kind;
  double toSysfs;  // factor from the printed unit to the sysfs unit
};

// Matched by exact, case-sensitive text. For example, 1.20 V becomes 1200 in an in channel and
// 15.00 W becomes 15000000 in a power channel.
constexpr Unit kUnits[] = {
    {"C", "temp", 1e3}, {"*C", "temp", 1e3},  {"°C", "temp", 1e3},   {"RPM", "fan", 1},
    {"V", "in", 1e3},   {"mV", "in", 1},      {"W", "power", 1e6},   {"mW", "power", 1e3},
    {"uW", "power", 1}, {"kW", "power", 1e9}, {"MW", "power", 1e12}, {"A", "curr", 1e3},
    {"mA", "curr", 1},  {"J", "energy", 1e6}, {"kJ", "energy", 1e9}, {"mJ", "energy", 1e3},
    {"Hz", "freq", 1},  {"kHz", "freq", 1e3}, {"MHz", "freq", 1e6},  {"GHz", "freq", 1e9},
};

const Unit* FindUnit(const std::string& text) {
  for (const Unit& unit : kUnits) {
    if (text == unit.text) return &unit;
  }
  return nullptr;
}

// A reading printed as N/A shows its unit in the limits, if anywhere.
std::string KindOfUnreadable(const std::string& label, const std::string& rest) {
  // A label already shaped like an attribute, such as temp3, gives its kind directly. Otherwise
  // the first word of the rest that is exactly a unit's text decides. Only then does the label's
  // wording decide, with fan checked before temp. An empty result makes the parser drop the
  // reading.
  static const std::regex kByNumber("^(temp|fan|in|power|curr|energy|freq)[0-9]+$");
  std::smatch match;
  if (std::regex_match(label, match, kByNumber)) return match[1];
  std::istringstream words(rest);
  for (std::string word; words >> word;) {
    if (const Unit* unit = FindUnit(word)) return unit->kind;
  }
  std::string lower;
  for (char c : label) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("fan") != std::string::npos) return "fan";
  if (lower.find("temp") != std::string::npos) return "temp";
  return {};
}

// Channels named by kind and number keep that number; labelled ones take the next numbers
// in order, skipping those.
void NumberChannels(DumpChip& chip, const std::vector<std::string>& printedLabels) {
  // Two passes. First, each reading whose printed label is its own kind plus a number claims that
  // channel. Then the remaining readings take the lowest free numbers in dump order. Example, with
  // temp readings labelled temp1, Tctl and Tccd1: temp1 claims 1, Tctl gets 2 and Tccd1 gets 3,
  // and only Tctl and Tccd1 keep label files.
  std::map<std::string, std::set<int>> used;
  const std::regex byNumber("^([a-z]+)([0-9]+)$");
  std::vector<bool> labelled(chip.readings.size(), true);
  for (std::size_t i = 0; i < chip.readings.size(); ++i) {
    DumpReading& reading = chip.readings[i];
    std::smatch match;
    // A kind-and-number label on a reading of another kind, such as in3 on a temperature, is not
    // taken as a channel name and is kept as a label.
    if (std::regex_match(printedLabels[i], match, byNumber) && match[1] == reading.kind) {
      reading.channel = std::stoi(match[2]);
      used[reading.kind].insert(reading.channel);
      labelled[i] = false;
    }
  }
  std::map<std::string, int> next;
  for (std::size_t i = 0; i < chip.readings.size(); ++i) {
    if (!labelled[i]) continue;
    DumpReading& reading = chip.readings[i];
    // Voltage channels count from 0 and the other kinds from 1, as hwmon numbers its attributes.
    auto [it, fresh] = next.try_emplace(reading.kind, reading.kind == "in" ? 0 : 1);
    while (used[reading.kind].count(it->second) != 0) ++it->second;
    reading.channel = it->second++;
    reading.label = printedLabels[i];
    used[reading.kind].insert(reading.channel);
  }
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // Parent directories are created first. An existing file at the path is overwritten.
  std::ofstream(path) << text;
}

void Link(const fs::path& link, const fs::path& target) {
  fs::create_directories(link.parent_path());
  std::error_code ignored;
  // Errors are ignored, so linking a name that already exists leaves the earlier entry in place.
  fs::create_directory_symlink(target, link, ignored);
}

bool IsGpuDriver(const std::string& name) {
  return name == "amdgpu" || name == "radeon" || name == "nouveau";
}

}  // namespace

std::vector<DumpChip> ParseSensorsDump(std::string_view text) {
  // The greedy name group makes the last -<bus>- in a header split it, so a chip name that
  // contains a hyphen keeps it. For example, k10temp-pci-00c3 gives name k10temp, bus pci and
  // address 00c3.
  static const std::regex kHeader(
      "^(.*)-(isa|pci|acpi|virtual|platform|i2c|hid|scsi|spi|mdio|usb|of|sdio|mmio)-(.*)$");
  static const std::regex kReading(R"(^(.+?):\s+(N/A|[+-]?[0-9]+(?:\.[0-9]+)?)\s*(\S*)(.*)$)");
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  std::vector<DumpChip> chips;
  std::vector<std::vector<std::string>> printed;
  // Starting at 1 skips the provenance line and lets each Adapter: line look back at the header
  // above it. A chip starts only when its Adapter: line is seen.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::smatch match;
    if (line.rfind("Adapter:", 0) == 0) {
      DumpChip chip;
      if (std::regex_match(lines[i - 1], match, kHeader)) {
        chip.name = match[1];
        chip.bus = match[2];
        chip.address = match[3];
      } else {
        chip.name = lines[i - 1];
        chip.bus = "virtual";
        chip.address = "0";
      }
      chips.push_back(std::move(chip));
      printed.emplace_back();
      continue;
    }
    // Indented lines continue a previous reading, for example wrapped limits, and are not readings
    // themselves. Lines before the first chip are ignored.
    if (chips.empty() || line.empty() || line[0] == ' ' || line[0] == '\t') continue;
    if (!std::regex_match(line, match, kReading)) continue;
    std::string label = match[1];
    while (!label.empty() && label.back() == ' ') label.pop_back();
    DumpReading reading;
    if (match[2] == "N/A") {
      reading.kind = KindOfUnreadable(label, std::string(match[3]) + " " + std::string(match[4]));
    } else {
      const Unit* unit = FindUnit(match[3]);
      // A value whose unit is not in kUnits drops the whole line.
      if (unit == nullptr) continue;
      reading.kind = unit->kind;
      // Rounded to the nearest integer, so 45.5 C becomes 45500.
      reading.raw = std::llround(std::stod(match[2]) * unit->toSysfs);
    }
    if (reading.kind.empty()) continue;
    chips.back().readings.push_back(std::move(reading));
    // printed runs parallel to each chip's readings. Numbering waits until all chips are parsed
    // because it needs every label of a chip.
    printed.back().push_back(label);
  }
  for (std::size_t i = 0; i < chips.size(); ++i) NumberChannels(chips[i], printed[i]);
  return chips;
}

void WriteFixtureTree(const std::vector<DumpChip>& chips, const fs::path& root) {
  for (std::size_t index = 0; index < chips.size(); ++index) {
    const DumpChip& chip = chips[index];
    fs::path device;
    if (chip.bus == "pci") {
      // The printed address is hex. Bits 8 and up give the bus, bits 3 to 7 the device and bits 0
      // to 2 the function, so 00c3 becomes slot 0000:00:18.3 and 0300 becomes 0000:03:00.0.
      const unsigned address = static_cast<unsigned>(std::stoul(chip.address, nullptr, 16));
      char slot[32];
      std::snprintf(slot, sizeof slot, "0000:%02x:%02x.%x", (address >> 8) & 0xFFu,
                    (address >> 3) & 0x1Fu, address & 7u);
      device = fs::path("devices/pci0000:00") / slot;
      const fs::path dir = root / "sys" / device;
      const bool gpu = IsGpuDriver(chip.name);
      // The devices of GPU drivers, nvme devices and all other PCI chips each get their own class
      // value.
      WriteFile(dir / "class", gpu                   ? "0x030000\n"
                               : chip.name == "nvme" ? "0x010802\n"
                                                     : "0x088000\n");
      const std::string driver = chip.name == "nvme" ? "nvme" : chip.name;
      fs::create_directories(root / "sys/bus/pci/drivers" / driver);
      // The driver directory is created first, so the relative link resolves to
      // sys/bus/pci/drivers/<driver>.
      Link(dir / "driver", fs::path("../../../bus/pci/drivers") / driver);
      Link(root / "sys/bus/pci/devices" / slot, fs::path("../../..") / device);
      // GPUs start awake. A test can overwrite this file to mark a card suspended.
      if (gpu) WriteFile(dir / "power/runtime_status", "active\n");
    } else {
      // Chips on other buses become platform devices named from the chip, so chip-isa-0290 lands
      // at devices/platform/chip.isa.0290.
      device = fs::path("devices/platform") / (chip.name + "." + chip.bus + "." + chip.address);
    }
    // The chip's position in the dump gives hwmonN, so the numbers are unique and follow dump
    // order.
    const std::string hwmon = "hwmon" + std::to_string(index);
    const fs::path dir = root / "sys" / device / "hwmon" / hwmon;
    WriteFile(dir / "name", chip.name + "\n");
    // device points two levels up, from hwmon/hwmonN back to the chip's device directory.
    Link(dir / "device", "../..");
    Link(root / "sys/class/hwmon" / hwmon, fs::path("../..") / device / "hwmon" / hwmon);
    for (const DumpReading& reading : chip.readings) {
      const std::string stem = reading.kind + std::to_string(reading.channel);
      if (!reading.label.empty()) WriteFile(dir / (stem + "_label"), reading.label + "\n");
      // amdgpu reports its board power as an average.
      const bool average = chip.name == "amdgpu" && reading.kind == "power";
      const fs::path input = dir / (stem + (average ? "_average" : "_input"));
      // An N/A reading gets a directory where the input file would be, so opening it works but
      // reading it fails.
      if (reading.raw) {
        WriteFile(input, std::to_string(*reading.raw) + "\n");
      } else {
        fs::create_directories(input);
      }
    }
  }
}

}  // namespace quarnel::test
