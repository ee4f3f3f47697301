// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor choices read from Setting.ini: only the keys of our own section, in the
// provider's form, from every file the settings themselves accept.
#include "hardware/sensor_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

class SensorSettingsTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& bytes) {
    const fs::path path = folder_.path() / "Setting.ini";
    testing::WriteFile(path, bytes);
    return path;
  }

  testing::TempFolder folder_;
};

constexpr char kChoices[] =
    "[QUARNEL MONITOR SETTINGS]\r\nUNIT=1\r\n"
    "[QUARNEL LINUX]\r\nGPU=0000:03:00.0\r\nCPU_TEMP_SOURCE=k10temp/Tccd1\r\nOTHER=x\r\n";

TEST_F(SensorSettingsTest, OnlyTheChoicesOfOurSectionInTheProvidersForm) {
  EXPECT_EQ(ReadSensorSettings(Write(kChoices)),
            "GPU=0000:03:00.0\nCPU_TEMP_SOURCE=k10temp/Tccd1\n");
  EXPECT_EQ(ReadSensorSettings(Write("[QUARNEL MONITOR SETTINGS]\nUNIT=1\n")), "");
  EXPECT_EQ(ReadSensorSettings(folder_.path() / "missing.ini"), "");
}

// A large file the settings load in full (comments kept by an editor, say) still carries
// the choices at its end.
TEST_F(SensorSettingsTest, ChoicesAfterMoreThanAMegabyteOfOtherLines) {
  const std::string padding(3u << 20, '\n');
  EXPECT_EQ(ReadSensorSettings(Write(padding + kChoices)),
            "GPU=0000:03:00.0\nCPU_TEMP_SOURCE=k10temp/Tccd1\n");
}

}  // namespace
}  // namespace quarnel
