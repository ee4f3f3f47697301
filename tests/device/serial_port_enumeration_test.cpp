// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/serial_port_enumeration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "sysfs_fixture.h"

namespace quarnel {
namespace {

// Layout as on a PC with a USB CDC display, a USB serial adapter, one real and one empty
// 8250 UART slot, and virtual consoles without devices.
TEST(SerialPortEnumeration, ListsTtysWithADeviceBehindThem) {
  test::SysfsFixture sysfs;
  sysfs.AddTty("tty0");
  sysfs.AddTty("console");
  sysfs.AddTty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB0");
  sysfs.AddTty("ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
  sysfs.AddTty("ttyS1", "platform/serial8250/tty1", "0");
  sysfs.AddTty("ttyS0", "pnp0/00:05", "4");
  sysfs.AddUsbDevice("pci0000:00/0000:00:14.0/usb1/1-3", "0403", "6001");
  sysfs.AddUsbDevice("pci0000:00/0000:00:14.0/usb1/1-2", "2e3c", "5740");
  const auto ports = EnumerateSerialPorts(sysfs.root(), "/dev");
  ASSERT_TRUE(ports.has_value());
  std::vector<std::string> described;
  for (const SerialPortInfo& port : *ports) {
    described.push_back(port.path + " " + port.usbId + " " + port.usbDevpath);
  }
  // The USB device sits above the interface (ttyACM) or above the usb-serial port (ttyUSB).
  EXPECT_EQ(described, (std::vector<std::string>{
                           "/dev/ttyACM0 2e3c:5740 /devices/pci0000:00/0000:00:14.0/usb1/1-2",
                           "/dev/ttyS0  ",
                           "/dev/ttyUSB0 0403:6001 /devices/pci0000:00/0000:00:14.0/usb1/1-3",
                       }));
}

TEST(SerialPortEnumeration, NothingWithoutTheTtyClass) {
  EXPECT_FALSE(EnumerateSerialPorts("/nonexistent-sysfs-root", "/dev").has_value());
}

TEST(SerialPortEnumeration, TtyNameFollowsLinks) {
  const auto link =
      std::filesystem::temp_directory_path() / ("quarnel-tty-link-" + std::to_string(::getpid()));
  std::filesystem::remove(link);
  std::filesystem::create_symlink("/dev/null", link);
  EXPECT_EQ(TtyNameOfPort(link.string()), "null");
  EXPECT_EQ(TtyNameOfPort("/dev/ttyACM7"), "ttyACM7");  // missing: the name as given
  std::filesystem::remove(link);
}

}  // namespace
}  // namespace quarnel
