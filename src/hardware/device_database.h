// SPDX-License-Identifier: GPL-3.0-or-later
// Names of PCI and USB devices as the system's hardware database gives them, the way
// `lspci` and udev show them: "Vendor Model", such as "NVIDIA Corporation GA104 [GeForce
// RTX 3070]". udev has already looked each device up in its hardware database (hwdb) and
// keeps the result in its record of the device; where there is no record (a container,
// a system without udev), the PCI id list (Debian's pci.ids, also reached through hwdata)
// names PCI devices by their vendor and device ids.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// "Vendor Model" from a udev database record's ID_VENDOR_FROM_DATABASE and
// ID_MODEL_FROM_DATABASE (either alone when the other is missing); empty when it has
// neither.
std::string UdevRecordName(std::string_view record);

// "Vendor Device" for the ids in the text of a pci.ids file, as lspci prints it: a device
// the list does not know is "Vendor Device 2d04"; empty when the vendor is unknown too.
std::string PciIdsName(std::string_view pciIds, unsigned vendor, unsigned device);

// Reads under a root folder ("/" on a real machine, a fixture tree in tests): udev's records
// in <root>/run/udev/data, the PCI id list in <root>/usr/share/misc/pci.ids or
// <root>/usr/share/hwdata/pci.ids (read once, when first needed). Not thread-safe; made for
// gathering the inventory once.
class DeviceDatabase {
 public:
  explicit DeviceDatabase(std::string root = "/");

  // The name of the device behind a sysfs device folder (<root>/sys/bus/pci/devices/...,
  // a network interface's or sound card's `device` link): its udev record, else for a USB
  // interface its USB device's record, else for a PCI device the PCI id list. Empty when
  // none knows it.
  std::string NameOf(const std::filesystem::path& sysDevice);
  // The name in one udev record of <root>/run/udev/data ("n2", "+pci:0000:0a:00.0").
  std::string NameOfRecord(const std::string& entry) const;

 private:
  std::string PciName(const std::filesystem::path& sysDevice);

  std::string root_;
  std::optional<std::string> pciIds_;  // loaded at the first PCI lookup; "" when absent
};

}  // namespace quarnel
