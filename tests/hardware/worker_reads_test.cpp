// SPDX-License-Identifier: GPL-3.0-or-later
// What the worker's cycle reads, seen by inotify on a fixture copy as the kernel reports
// it: each file at most once a cycle (a sysfs read costs microseconds of kernel time, and
// the cycle's cost is mostly its reads), and never a drive's temperature, which costs an
// NVMe admin or ATA command and can keep a disk from spinning down.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalog/sensor_cycle.h"
#include "hardware/provider_location.h"
#include "hardware/system_info.h"
#include "provider_fixture_copy.h"

namespace quarnel::test {
namespace {

namespace fs = std::filesystem;

// Counts the reads of the watched files, or of every file in the watched folders.
class ReadCounter {
 public:
  ReadCounter() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~ReadCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadCounter(const ReadCounter&) = delete;
  ReadCounter& operator=(const ReadCounter&) = delete;

  bool Watch(const fs::path& path) {
    const int watch = fd_ >= 0 ? inotify_add_watch(fd_, path.c_str(), IN_ACCESS) : -1;
    if (watch >= 0) watched_[watch] = path;
    return watch >= 0;
  }
  // Every folder under root (links not followed, so each file is seen once, under its real
  // folder, whichever link it was opened through).
  bool WatchTree(const fs::path& root) {
    if (!Watch(root)) return false;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_directory() && !entry.is_symlink() && !Watch(entry.path())) return false;
    }
    return true;
  }
  // The reads since the last call, by file.
  std::map<fs::path, int> ReadsByFile() {
    std::map<fs::path, int> reads;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_ACCESS) != 0) {
          const fs::path& watched = watched_[event->wd];
          ++reads[event->len > 0 ? watched / event->name : watched];
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return reads;
  }
  int Reads() {
    int total = 0;
    for (const auto& [file, reads] : ReadsByFile()) total += reads;
    return total;
  }

 private:
  int fd_;
  std::map<int, fs::path> watched_;
};

void RunCycle(CSystemInfo& info) {
  for (const SensorClass sensorClass : kSensorCycle) info.ReadSensors(sensorClass);
}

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
    for (int cycle = 0; cycle < 5; ++cycle) RunCycle(info);
    EXPECT_GT(info.snapshot().cpuTemperature, 0.0f) << "the cycle did read the processor";
    EXPECT_EQ(counter.Reads(), 0) << "a drive was read by the cycle";

    // The watch does see reads.
    std::ifstream(files.front()).get();
    EXPECT_GT(counter.Reads(), 0);
  }
}

struct CycleReads {
  const char* machine;
  // The GPUs' runtime-power states: read every cycle, once, whatever the GPU serves.
  std::vector<const char*> powerStates;
  // What one cycle reads, counted by hand from the fixture: the value files of the ten
  // fields (a rate's counter once its window has passed; the highest of several clock
  // policies), and the power states.
  std::size_t files;
};

TEST(WorkerReadsTest, EachFileIsReadAtMostOnceInACycle) {
  ::setenv("QUARNEL_NVML_LIBRARY", QUARNEL_FAKE_NVML, 1);
  const CycleReads machines[] = {
      // stat, Tdie, two policies, the board's fan; the GPU's load, clock, fan, power and
      // temperature files, and its state.
      {"amd-desktop",
       {"sys/devices/pci0000:00/0000:00:03.1/0000:0b:00.0/power/runtime_status"},
       11},
      // stat, package, four policies, RAPL, the fan; the Intel GPU's clock and state; the
      // suspended NVIDIA GPU's state alone.
      {"intel-laptop",
       {"sys/devices/pci0000:00/0000:00:02.0/power/runtime_status",
        "sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0/power/runtime_status"},
       11},
      // No cpufreq: cpuinfo; stat, Tdie, the fan; the GPU's state (its values come by NVML).
      {"nvidia-desktop",
       {"sys/devices/pci0000:00/0000:00:03.1/0000:0a:00.0/power/runtime_status"},
       5},
      // stat, one policy, cpu_thermal; no GPU.
      {"arm-board", {}, 3},
  };
  struct Machine {
    FixtureCopy copy;
    CSystemInfo info;
    ReadCounter counter;
    explicit Machine(const char* name)
        : copy(name), info(SystemInfoOptions{copy.Root().string()}) {}
  };
  std::vector<std::unique_ptr<Machine>> loaded;
  for (const CycleReads& row : machines) {
    auto& machine = *loaded.emplace_back(std::make_unique<Machine>(row.machine));
    machine.info.LoadSdk(QUARNEL_BIN_DIR, kProviderFileName);
    ASSERT_TRUE(machine.info.SdkLoaded()) << row.machine;
    machine.info.CollectInventory();
    RunCycle(machine.info);
    ASSERT_TRUE(machine.counter.WatchTree(machine.copy.Root())) << row.machine;
    machine.counter.ReadsByFile();  // the listing of the folders while they were watched
  }
  // Past the rate window, so the counters are read in the counted cycle too.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  for (std::size_t index = 0; index < std::size(machines); ++index) {
    const CycleReads& row = machines[index];
    Machine& machine = *loaded[index];
    SCOPED_TRACE(row.machine);
    RunCycle(machine.info);
    const std::map<fs::path, int> reads = machine.counter.ReadsByFile();
    for (const auto& [file, count] : reads) {
      EXPECT_EQ(count, 1) << fs::relative(file, machine.copy.Root()).string();
    }
    for (const char* state : row.powerStates) {
      EXPECT_TRUE(reads.contains(machine.copy.Root() / state)) << state << " was not read";
    }
    EXPECT_EQ(reads.size(), row.files);
  }
}

// The state read once serves the whole cycle, and only that cycle: a GPU that went to sleep
// since the last cycle is not touched by the next one, and one that woke is read again.
TEST(WorkerReadsTest, TheNextCycleFollowsAGpuToSleepAndBack) {
  FixtureCopy copy("amd-desktop");
  const fs::path gpu = copy.Root() / "sys/devices/pci0000:00/0000:00:03.1/0000:0b:00.0";
  const fs::path state = gpu / "power/runtime_status";
  CSystemInfo info(SystemInfoOptions{copy.Root().string()});
  info.LoadSdk(QUARNEL_BIN_DIR, kProviderFileName);
  ASSERT_TRUE(info.SdkLoaded());
  info.CollectInventory();
  ReadCounter counter;
  RunCycle(info);  // the first cycle takes the state read at start-up
  ASSERT_TRUE(counter.WatchTree(gpu));
  counter.ReadsByFile();

  struct Step {
    const char* state;
    std::size_t valueFiles;  // load, clock, fan, power and temperature while awake
  };
  for (const Step& step : {Step{"active\n", 5}, Step{"suspended\n", 0}, Step{"suspending\n", 0},
                           Step{"active\n", 5}, Step{"active\n", 5}}) {
    SCOPED_TRACE(step.state);
    copy.Write(fs::relative(state, copy.Root()).string(), step.state);
    RunCycle(info);
    std::map<fs::path, int> reads = counter.ReadsByFile();
    EXPECT_EQ(reads[state], 1);
    reads.erase(state);
    EXPECT_EQ(reads.size(), step.valueFiles);
    for (const auto& [file, count] : reads) EXPECT_EQ(count, 1) << file;
  }
  EXPECT_EQ(info.snapshot().gpuTemperature, 52.0f);
}

// A driver unloaded and loaded again: the chip's hwmon folder goes and comes back with a new
// reading. The provider holds the old files open (on a real machine they fail from then
// on); looking for the sensors again drops the gone chip and follows the new one.
TEST(WorkerReadsTest, RediscoveryFollowsAHwmonFolderRemovedAndRecreated) {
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
  const auto cycle = [&info] { RunCycle(info); };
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
