// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's cycle reads only what a snapshot field shows: never a drive's temperature,
// which costs an NVMe admin or ATA command and can keep a disk from spinning down. The
// reads are seen by inotify on a fixture copy, as the kernel reports them.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "hardware/provider_location.h"
#include "hardware/sensor_cycle.h"
#include "hardware/system_info.h"
#include "provider_fixture_copy.h"

namespace quarnel::test {
namespace {

// Counts the reads of the watched files.
class ReadCounter {
 public:
  ReadCounter() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~ReadCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadCounter(const ReadCounter&) = delete;
  ReadCounter& operator=(const ReadCounter&) = delete;

  bool Watch(const std::filesystem::path& path) {
    return fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_ACCESS) >= 0;
  }
  int Reads() {
    int reads = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        reads += (event->mask & IN_ACCESS) != 0 ? 1 : 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return reads;
  }

 private:
  int fd_;
};

struct DriveFiles {
  const char* machine;
  std::vector<const char*> files;  // every drive temperature input of the fixture
};

TEST(WorkerReadsTest, CycleNeverReadsADrive) {
  const DriveFiles machines[] = {
      {"amd-desktop",
       {"sys/devices/pci0000:00/0000:00:01.2/0000:01:00.0/nvme/nvme0/hwmon0/temp1_input"}},
      {"nvidia-desktop", {}},
  };
  for (const DriveFiles& drives : machines) {
    SCOPED_TRACE(drives.machine);
    FixtureCopy copy(drives.machine);
    std::vector<std::filesystem::path> files;
    for (const char* file : drives.files) files.push_back(copy.Root() / file);
    if (files.empty()) {
      // Every drivetemp or nvme input the fixture has.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(copy.Root() / "sys")) {
        if (entry.path().filename() != "name" || !entry.is_regular_file()) continue;
        std::ifstream name(entry.path());
        std::string text;
        std::getline(name, text);
        if (text == "drivetemp" || text == "nvme")
          files.push_back(entry.path().parent_path() / "temp1_input");
      }
    }
    ASSERT_FALSE(files.empty());
    ReadCounter counter;
    for (const auto& file : files) ASSERT_TRUE(counter.Watch(file)) << file;

    CSystemInfo info(SystemInfoOptions{copy.Root().string()});
    info.LoadSdk(QUARNEL_BIN_DIR, kProviderFileName);
    ASSERT_TRUE(info.SdkLoaded());
    info.CollectInventory();
    ASSERT_FALSE(info.inventory().diskNames.empty()) << "the drive is in the inventory";
    for (int cycle = 0; cycle < 5; ++cycle) {
      for (const SensorClass sensorClass : kSensorCycle) info.ReadSensors(sensorClass);
    }
    EXPECT_GT(info.snapshot().cpuTemperature, 0.0f) << "the cycle did read the processor";
    EXPECT_EQ(counter.Reads(), 0) << "a drive was read by the cycle";

    // The watch does see reads.
    std::ifstream(files.front()).get();
    EXPECT_GT(counter.Reads(), 0);
  }
}

// A driver unloaded and loaded again: the chip's hwmon folder goes and comes back with a new
// reading. The provider holds the old files open (on a real machine they fail from then
// on); looking for the sensors again drops the gone chip and follows the new one.
TEST(WorkerReadsTest, RediscoveryFollowsAHwmonFolderRemovedAndRecreated) {
  namespace fs = std::filesystem;
  FixtureCopy copy("amd-desktop");
  const fs::path chip = copy.Root() / "sys/devices/pci0000:00/0000:00:18.3/hwmon/hwmon1";
  const fs::path saved = copy.Root() / "saved-hwmon1";
  fs::copy(chip, saved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  CSystemInfo info(SystemInfoOptions{copy.Root().string()});
  info.LoadSdk(QUARNEL_BIN_DIR, kProviderFileName);
  ASSERT_TRUE(info.SdkLoaded());
  info.CollectInventory();
  const SensorField& temperature = kSensorFields[0];
  ASSERT_EQ(temperature.value, &SensorSnapshot::cpuTemperature);
  const auto cycle = [&info] {
    for (const SensorClass sensorClass : kSensorCycle) info.ReadSensors(sensorClass);
  };
  cycle();
  const float before = info.snapshot().cpuTemperature;
  ASSERT_GT(before, 0.0f);

  fs::remove_all(chip);
  info.Rediscover();
  for (int read = 0; read <= CSystemInfo::kFailedReadsKept; ++read) {
    EXPECT_TRUE(info.StoredFrom(temperature)) << "kept for a short while, read " << read;
    cycle();
  }
  EXPECT_FALSE(info.StoredFrom(temperature)) << "the gone chip's value stayed";
  EXPECT_EQ(info.snapshot().cpuTemperature, 0.0f);
  EXPECT_GT(info.snapshot().cpuClock, 0.0f) << "the other values go on";

  fs::copy(saved, chip, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  std::ofstream(chip / "temp1_input", std::ios::trunc) << "71000\n";
  cycle();
  EXPECT_FALSE(info.StoredFrom(temperature)) << "found without being looked for";
  info.Rediscover();
  cycle();
  EXPECT_TRUE(info.StoredFrom(temperature));
  EXPECT_EQ(info.snapshot().cpuTemperature, 71.0f);
  EXPECT_NE(info.ValueSource(temperature).find((chip / "temp1_input").string()), std::string::npos)
      << info.ValueSource(temperature);
}

}  // namespace
}  // namespace quarnel::test
