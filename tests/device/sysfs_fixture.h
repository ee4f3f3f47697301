// SPDX-License-Identifier: GPL-3.0-or-later
// A small sysfs tree in a temporary folder, laid out like the kernel's: class/tty/NAME
// entries whose `device` links point into devices/.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace quarnel::test {

class SysfsFixture {
 public:
  SysfsFixture() {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = std::filesystem::temp_directory_path() /
            ("quarnel-sysfs-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "class" / "tty");
  }
  ~SysfsFixture() { std::filesystem::remove_all(root_); }
  SysfsFixture(const SysfsFixture&) = delete;
  SysfsFixture& operator=(const SysfsFixture&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // A tty; with a device folder (relative to devices/) its `device` link points there.
  void AddTty(const std::string& name, const std::string& device = "",
              const std::string& type = "") {
    const auto dir = root_ / "class" / "tty" / name;
    std::filesystem::create_directories(dir);
    if (!device.empty()) {
      std::filesystem::create_directories(root_ / "devices" / device);
      std::filesystem::create_directory_symlink(std::filesystem::path("../../../devices") / device,
                                                dir / "device");
    }
    if (!type.empty()) std::ofstream(dir / "type") << type << "\n";
  }

  // The USB device folder (relative to devices/) that a tty's device sits in or below.
  void AddUsbDevice(const std::string& device, const std::string& vendorId,
                    const std::string& productId) {
    const auto dir = root_ / "devices" / device;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "idVendor") << vendorId << "\n";
    std::ofstream(dir / "idProduct") << productId << "\n";
  }

 private:
  std::filesystem::path root_;
};

}  // namespace quarnel::test
