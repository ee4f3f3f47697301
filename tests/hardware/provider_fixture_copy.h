// SPDX-License-Identifier: GPL-3.0-or-later
// A scratch copy of a fixture machine that a test may change, removed afterwards.
// Files are rewritten in place, so the provider's open descriptors see the new text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "machine.h"

namespace quarnel::test {

class FixtureCopy {
 public:
  explicit FixtureCopy(const std::string& machine) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quarnel-machine-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    std::filesystem::copy(
        QUARNEL_SOURCE_DIR "/tests/fixtures/machines/" + machine, root_,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  }
  ~FixtureCopy() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  FixtureCopy(const FixtureCopy&) = delete;
  FixtureCopy& operator=(const FixtureCopy&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream out(root_ / relative, std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << relative;
  }
  void Remove(const std::string& relative) const {
    ASSERT_TRUE(std::filesystem::remove(root_ / relative)) << relative;
  }
  // A path that opens but fails every read (EISDIR): what an unreadable attribute looks
  // like to a reader running as root, who passes every permission check.
  void MakeUnreadable(const std::string& relative) const {
    Remove(relative);
    std::filesystem::create_directory(root_ / relative);
  }

 private:
  std::filesystem::path root_;
};

// The first reading of sensorClass on the first device of deviceClass.
inline std::optional<double> PrimaryReading(provider::Machine& machine, int deviceClass,
                                            int sensorClass) {
  for (int device = 0; device < machine.DeviceCount(); ++device) {
    if (machine.DeviceAt(device)->deviceClass == deviceClass) {
      return machine.Reading(device, 0, sensorClass);
    }
  }
  return std::nullopt;
}

}  // namespace quarnel::test
