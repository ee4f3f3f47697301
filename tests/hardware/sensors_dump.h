// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the output of lm-sensors' `sensors` into a fixture tree laid out as the kernel lays
// out hwmon, so the provider can be tried on machines we never had in hand.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::test {

struct DumpReading {
  std::string kind;              // "temp", "fan", "in", "power", "curr", "energy", "freq"
  int channel = 0;               // N of <kind>N_input
  std::string label;             // empty when the dump names the channel by kind and number
  std::optional<long long> raw;  // in sysfs units (m°C, RPM, mV, µW, mA, µJ, Hz); none: N/A
};

struct DumpChip {
  std::string name;     // the chip's name file
  std::string bus;      // "pci", "isa", "acpi", "virtual", ...
  std::string address;  // as printed: "00c3", "0290", "0"
  std::vector<DumpReading> readings;
};

// The chips of a dump, in the dump's order. The first line ("# path: ...") is provenance
// and is skipped; lines that are not readings (limits, alarms, intrusion) are ignored.
std::vector<DumpChip> ParseSensorsDump(std::string_view text);

// Writes chips under root: sys/devices/<device>/hwmon/hwmonN with name, labels and inputs,
// sys/class/hwmon/hwmonN links, and for PCI chips the device's class, driver link and
// sys/bus/pci/devices entry. A reading of N/A becomes an input that opens but cannot be
// read, as an attribute whose driver answers with an error.
void WriteFixtureTree(const std::vector<DumpChip>& chips, const std::filesystem::path& root);

}  // namespace quarnel::test
