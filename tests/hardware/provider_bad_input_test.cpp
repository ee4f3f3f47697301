// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever sysfs and procfs hold, a reading the provider cannot make is absent: never a
// made-up 0, never a crash.
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "provider_fixture_copy.h"
#include "sdk_abi.h"
#include "sysfs_file.h"

namespace quarnel::test {
namespace {

// Each way a sysfs file can go wrong; Apply turns each into a change to the fixture copy. kHuge
// has 26 digits, more than any 64-bit integer holds, and kUnreadable leaves a directory at the
// path.
enum class Damage { kMissing, kEmpty, kGarbage, kNegative, kHuge, kUnreadable };

// One sysfs file of the amd-desktop fixture, with the device class and sensor class whose primary
// reading it feeds, so the test knows which reading must vanish when the file is damaged.
struct DamagedFile {
  const char* file;  // in the amd-desktop fixture
  int deviceClass;
  int sensorClass;
};

// kMissing and kUnreadable go through Remove, which asserts that the file existed, so the file
// must be back in place before each call; the loops restore it after every damage.
void Apply(const FixtureCopy& copy, const std::string& file, Damage damage) {
  switch (damage) {
    case Damage::kMissing: copy.Remove(file); break;
    case Damage::kEmpty: copy.Write(file, ""); break;
    case Damage::kGarbage: copy.Write(file, "N/A\n"); break;
    case Damage::kNegative: copy.Write(file, "-273150\n"); break;
    case Damage::kHuge: copy.Write(file, "99999999999999999999999999\n"); break;
    case Damage::kUnreadable: copy.MakeUnreadable(file); break;
  }
}

// Each file is damaged twice over: before a machine is built, and while an already built machine
// keeps refreshing, which must then recover once the file is mended.
TEST(ProviderBadInputTest, DamagedFilesGiveAbsentReadings) {
  const std::vector<DamagedFile> files = {
      {"sys/devices/pci0000:00/0000:00:18.3/hwmon/hwmon1/temp1_input", sdk::kClassProcessor,
       sdk::kSensorTemperature},
      {"sys/devices/pci0000:00/0000:00:03.1/0000:0b:00.0/hwmon/hwmon2/power1_average",
       sdk::kClassDisplayAdapter, sdk::kSensorPower},
      {"sys/devices/pci0000:00/0000:00:03.1/0000:0b:00.0/hwmon/hwmon2/fan1_input",
       sdk::kClassDisplayAdapter, sdk::kSensorFan},
      {"sys/devices/pci0000:00/0000:00:03.1/0000:0b:00.0/gpu_busy_percent",
       sdk::kClassDisplayAdapter, sdk::kSensorUtilisation},
      {"sys/devices/pci0000:00/0000:00:01.2/0000:01:00.0/nvme/nvme0/hwmon0/temp1_input",
       sdk::kClassStorage, sdk::kSensorTemperature},
  };
  // A fresh copy per file keeps damage to one file from reaching the next file's checks.
  for (const DamagedFile& damaged : files) {
    SCOPED_TRACE(damaged.file);
    FixtureCopy copy("amd-desktop");
    const std::filesystem::path path = copy.Root() / damaged.file;
    // The good text is read before any damage and dereferenced unchecked, so every listed file
    // must exist and be readable in the fixture.
    const std::string good = *provider::ReadTextOnce(path);
    // The path is removed before writing because after kUnreadable it is an empty directory, which
    // an ofstream cannot open; after kMissing the remove finds nothing and the write simply
    // recreates the file.
    const auto restore = [&] {
      std::filesystem::remove(path);
      copy.Write(damaged.file, good);
    };
    // Damaged before start-up.
    for (const Damage damage : {Damage::kMissing, Damage::kEmpty, Damage::kGarbage,
                                Damage::kNegative, Damage::kHuge, Damage::kUnreadable}) {
      // The cast gives the enum's position, so "damage 4" in a failure is kHuge.
      SCOPED_TRACE("damage " + std::to_string(static_cast<int>(damage)));
      Apply(copy, damaged.file, damage);
      // A new machine per damage, so the damaged file is what it finds when it is built.
      provider::Machine machine(copy.Root());
      machine.Refresh();
      // Absent, not zero: a made-up value would compare unequal to nullopt.
      EXPECT_EQ(PrimaryReading(machine, damaged.deviceClass, damaged.sensorClass), std::nullopt);
      restore();
    }
    // Damaged while running (the file stays open), then mended.
    provider::Machine running(copy.Root());
    for (const Damage damage :
         {Damage::kEmpty, Damage::kGarbage, Damage::kNegative, Damage::kHuge}) {
      SCOPED_TRACE("running, damage " + std::to_string(static_cast<int>(damage)));
      Apply(copy, damaged.file, damage);
      running.Refresh();
      EXPECT_EQ(PrimaryReading(running, damaged.deviceClass, damaged.sensorClass), std::nullopt);
      // Mending in place and refreshing again shows that a failed read does not stick: the next
      // refresh gives a value.
      copy.Write(damaged.file, good);
      running.Refresh();
      EXPECT_TRUE(PrimaryReading(running, damaged.deviceClass, damaged.sensorClass).has_value());
    }
  }
}

// With the energy counter a directory from the start, the processor offers no power sensor at all,
// rather than one whose reading is always absent.
TEST(ProviderBadInputTest, UnreadableEnergyCounterMeansNoPowerSensor) {
  FixtureCopy copy("intel-laptop");
  copy.MakeUnreadable("sys/devices/virtual/powercap/intel-rapl/intel-rapl:0/energy_uj");
  provider::Machine machine(copy.Root());
  // The count below refers to device 0, so it is first asserted to be the processor.
  ASSERT_EQ(machine.DeviceAt(0)->deviceClass, sdk::kClassProcessor);
  EXPECT_EQ(machine.SensorCount(0, sdk::kSensorPower), 0);
}

// With both sys and proc gone the root holds nothing to read: no devices, a memory size of -1, a
// memory type of 0 and no processor temperature.
TEST(ProviderBadInputTest, EmptyRootHasNoDevicesAndNoMemory) {
  FixtureCopy copy("arm-board");
  std::filesystem::remove_all(copy.Root() / "sys");
  std::filesystem::remove_all(copy.Root() / "proc");
  provider::Machine machine(copy.Root());
  machine.Refresh();
  EXPECT_EQ(machine.DeviceCount(), 0);
  EXPECT_EQ(machine.Memory().sizeMb, -1);
  EXPECT_EQ(machine.Memory().type, 0);
  EXPECT_EQ(machine.ProcessorTemperature(0), std::nullopt);
}

// With the hwmon chip removed the thermal zone is the only temperature source; the inner scope
// destroys that machine before the zone's type is rewritten.
TEST(ProviderBadInputTest, ThermalZoneOnlyWhenItNamesTheProcessor) {
  FixtureCopy copy("arm-board");
  std::filesystem::remove(copy.Root() / "sys/class/hwmon/hwmon0");
  {
    provider::Machine machine(copy.Root());
    machine.Refresh();
    const auto celsius = PrimaryReading(machine, sdk::kClassProcessor, sdk::kSensorTemperature);
    ASSERT_TRUE(celsius.has_value());
    // The value is what the fixture's thermal zone holds.
    EXPECT_NEAR(*celsius, 48.686, 1e-9);
  }
  // A zone whose type names something other than the processor yields no temperature sensor at
  // all.
  copy.Write("sys/devices/virtual/thermal/thermal_zone0/type", "battery\n");
  provider::Machine machine(copy.Root());
  machine.Refresh();
  EXPECT_EQ(machine.SensorCount(0, sdk::kSensorTemperature), 0);
}

// The machine is built while cpufreq is intact, so the files fail only at refresh; the clock then
// comes from the fixture's /proc/cpuinfo.
TEST(ProviderBadInputTest, CpufreqFailingFallsBackToCpuinfo) {
  FixtureCopy copy("amd-desktop");
  provider::Machine machine(copy.Root());
  copy.Write("sys/devices/system/cpu/cpufreq/policy0/scaling_cur_freq", "<unknown>\n");
  copy.Write("sys/devices/system/cpu/cpufreq/policy1/scaling_cur_freq", "");
  machine.Refresh();
  const auto mhz = PrimaryReading(machine, sdk::kClassProcessor, sdk::kSensorClock);
  ASSERT_TRUE(mhz.has_value());
  EXPECT_NEAR(*mhz, 4650.312, 1e-9);
}

// A "cpu MHz" line reading nan or inf (as from_chars would take it) is skipped, so neither
// becomes the clock nor hides the real lines.
TEST(ProviderBadInputTest, CpuinfoClockThatIsNotAFiniteNumberIsSkipped) {
  FixtureCopy copy("amd-desktop");
  provider::Machine machine(copy.Root());
  // Emptying both policies forces the clock onto /proc/cpuinfo.
  copy.Write("sys/devices/system/cpu/cpufreq/policy0/scaling_cur_freq", "");
  copy.Write("sys/devices/system/cpu/cpufreq/policy1/scaling_cur_freq", "");
  // Only the third line is finite; inf comes first and -infinity last, so skipped values sit on
  // both sides of the one that counts.
  copy.Write("proc/cpuinfo",
             "processor\t: 0\ncpu MHz\t\t: inf\nprocessor\t: 1\ncpu MHz\t\t: nan\n"
             "processor\t: 2\ncpu MHz\t\t: 2200.5\nprocessor\t: 3\ncpu MHz\t\t: -infinity\n");
  machine.Refresh();
  const auto mhz = PrimaryReading(machine, sdk::kClassProcessor, sdk::kSensorClock);
  ASSERT_TRUE(mhz.has_value());
  EXPECT_DOUBLE_EQ(*mhz, 2200.5);
}

// A FIFO where a sysfs file belongs is refused, never waited on: a read of a FIFO without a
// writer would block the worker for good.
TEST(ProviderBadInputTest, FifoInPlaceOfASysfsFileIsRefused) {
  FixtureCopy copy("amd-desktop");
  const std::string hwmon = "sys/devices/pci0000:00/0000:00:18.3/hwmon/hwmon1/";
  for (const std::string& file : {hwmon + "temp1_input", hwmon + "temp3_label",
                                  std::string("sys/devices/platform/nct6775.656/hwmon/hwmon3/name"),
                                  std::string("sys/devices/virtual/dmi/id/board_vendor")}) {
    copy.Remove(file);
    // mkfifo fails if the removal left anything at the path, and the assertion names the file.
    ASSERT_EQ(::mkfifo((copy.Root() / file).c_str(), 0600), 0) << file;
  }
  provider::Machine machine(copy.Root());
  machine.Refresh();
  // temp1_input is a FIFO, so the processor temperature is absent.
  EXPECT_EQ(PrimaryReading(machine, sdk::kClassProcessor, sdk::kSensorTemperature), std::nullopt);
  // The fan chip's name file is a FIFO, so the board carries no fan reading.
  EXPECT_EQ(PrimaryReading(machine, sdk::kClassMainboard, sdk::kSensorFan), std::nullopt);
  ASSERT_EQ(machine.DeviceAt(1)->deviceClass, sdk::kClassMainboard);
  // board_vendor is a FIFO, so the name lacks the vendor prefix the full fixture gives it.
  EXPECT_EQ(machine.DeviceAt(1)->name, "ROG STRIX B550-F GAMING");
  // The GPU's files are untouched and still give a reading, so refusing the FIFOs stalled nothing.
  EXPECT_TRUE(PrimaryReading(machine, sdk::kClassDisplayAdapter, sdk::kSensorTemperature));
}

// The inventory names a board without a fan chip and a GPU whose vendor library is missing,
// from DMI and the udev hardware database.
TEST(ProviderBadInputTest, DevicesWithoutSensorsKeepTheirNames) {
  FixtureCopy copy("intel-laptop");
  // Each hwmon entry is a link; canonical with an error code skips links that do not resolve, and
  // the one whose chip is named thinkpad is removed so the board loses its fan chip.
  for (const auto& link : std::filesystem::directory_iterator(copy.Root() / "sys/class/hwmon")) {
    std::error_code error;
    const auto target = std::filesystem::canonical(link.path(), error);
    if (!error && provider::ReadTextOnce(target / "name") == "thinkpad\n") {
      std::filesystem::remove(link.path());
    }
  }
  ::setenv("QUARNEL_NVML_LIBRARY", "/nonexistent/libnvidia-ml.so.1", 1);
  provider::Machine machine(copy.Root());
  ::unsetenv("QUARNEL_NVML_LIBRARY");
  // Devices with no sensor of any class, in device order; exactly the board and the NVIDIA GPU are
  // expected.
  std::vector<std::pair<int, std::string>> unsensed;
  for (int device = 0; device < machine.DeviceCount(); ++device) {
    if (machine.SensorCount(device, sdk::kSensorAll) == 0) {
      unsensed.emplace_back(machine.DeviceAt(device)->deviceClass, machine.DeviceAt(device)->name);
    }
  }
  EXPECT_EQ(unsensed, (std::vector<std::pair<int, std::string>>{
                          {sdk::kClassMainboard, "LENOVO 21AHCTO1WW"},
                          {sdk::kClassDisplayAdapter, "GA107M [GeForce RTX 2050]"}}));
}

TEST(ProviderBadInputTest, BoardPlaceholdersAreDropped) {
  FixtureCopy copy("amd-desktop");
  // A placeholder vendor is dropped, leaving the product name alone, as with the FIFO vendor
  // above.
  copy.Write("sys/devices/virtual/dmi/id/board_vendor", "To be filled by O.E.M.\n");
  provider::Machine machine(copy.Root());
  ASSERT_EQ(machine.DeviceAt(1)->deviceClass, sdk::kClassMainboard);
  EXPECT_EQ(machine.DeviceAt(1)->name, "ROG STRIX B550-F GAMING");
}

}  // namespace
}  // namespace quarnel::test
