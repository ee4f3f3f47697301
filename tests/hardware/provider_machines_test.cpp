// SPDX-License-Identifier: GPL-3.0-or-later
// One row per fixture machine: the devices, their classes and names, and the primary
// reading of each sensor class, all through the library's export. Expected values are
// worked out by hand from the fixture files (see tests/fixtures/machines/README.md).
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "provider_library.h"

namespace quarnel::test {
namespace {

// A sensor class the device carries: how many sensors, and what the first one reads
// (nothing: the reading fails, as for a rate on the first refresh or a suspended GPU).
struct ExpectedClass {
  // Sensors of this class on the device; primary is what sensor 0 reads, kAbsent when that reading
  // fails.
  int count;
  std::optional<float> primary;
};

struct ExpectedDevice {
  int deviceClass;
  std::string name;
  std::map<int, ExpectedClass> classes;  // classes not listed carry no sensor
};

// One fixture machine: devices in the order the provider lists them, and the answers of the memory
// and processor-temperature operations.
struct MachineRow {
  std::string machine;
  std::vector<ExpectedDevice> devices;
  float processorTemperature;  // the processor-temperature operation for processor 0
  // Megabytes; some rows derive it from the fixture's kilobytes with integer division, e.g.
  // 3881828 / 1024 = 3790.
  int memorySizeMb;
  // 0 where the fixture gives no memory type.
  int memoryType;
  // One name per module; the test also asks one past the end and expects nothing.
  std::vector<std::string> moduleNames;
};

// gtest prints a failing parameter through this, showing the machine name instead of raw bytes.
void PrintTo(const MachineRow& row, std::ostream* out) { *out << row.machine; }

constexpr int kTemp = sdk::kSensorTemperature;
constexpr int kFan = sdk::kSensorFan;
constexpr int kPower = sdk::kSensorPower;
constexpr int kLoad = sdk::kSensorUtilisation;
constexpr int kClock = sdk::kSensorClock;
// An empty optional, for readings expected to fail.
constexpr std::optional<float> kAbsent;

const std::vector<MachineRow>& Machines() {
  // Built once, on the first call, then shared by every instantiation.
  static const std::vector<MachineRow> rows = {
      {"amd-desktop",
       {{sdk::kClassProcessor,
         "AMD Ryzen 7 5800X 8-Core Processor",
         {{kTemp, {2, 45.25f}}, {kClock, {1, 4650.0f}}, {kLoad, {1, kAbsent}}}},
        {sdk::kClassMainboard,
         "ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING",
         {{kFan, {3, 1205.0f}}}},
        {sdk::kClassDisplayAdapter,
         "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]",
         {{kTemp, {1, 52.0f}},
          {kFan, {1, 1100.0f}},
          {kClock, {1, 500.0f}},
          {kLoad, {1, 17.0f}},
          {kPower, {1, 35.0f}}}},
        {sdk::kClassStorage, "Samsung SSD 980 PRO 1TB", {{kTemp, {1, 38.85f}}}}},
       45.25f,
       32768,
       sdk::kMemoryDdr4,
       {"F4-3600C16-16GVKC", "F4-3600C16-16GVKC"}},
      {"intel-laptop",
       {{sdk::kClassProcessor,
         "12th Gen Intel(R) Core(TM) i7-1260P",
         {{kTemp, {3, 51.0f}},
          {kClock, {1, 1850.0f}},
          {kLoad, {1, kAbsent}},
          {kPower, {1, kAbsent}}}},
        {sdk::kClassMainboard, "LENOVO 21AHCTO1WW", {{kFan, {1, 2432.0f}}}},
        {sdk::kClassDisplayAdapter, "Alder Lake-P GT2 [Iris Xe Graphics]", {{kClock, {1, 350.0f}}}},
        // Suspended: the fake NVML would answer, so an absent reading shows it was not asked.
        {sdk::kClassDisplayAdapter,
         "GA107M [GeForce RTX 2050]",
         {{kTemp, {1, kAbsent}},
          {kFan, {1, kAbsent}},
          {kClock, {1, kAbsent}},
          {kLoad, {1, kAbsent}},
          {kPower, {1, kAbsent}}}},
        {sdk::kClassStorage, "SAMSUNG MZVL2512HCJQ-00BL7", {{kTemp, {1, 33.85f}}}}},
       51.0f,
       16384,
       sdk::kMemoryDdr5,
       {"M425R1GB4BB0-CQKOD"}},
      {"nvidia-desktop",
       {{sdk::kClassProcessor,
         "AMD Ryzen 7 2700X Eight-Core Processor",
         {{kTemp, {1, 52.125f}}, {kClock, {1, 4089.504f}}, {kLoad, {1, kAbsent}}}},
        {sdk::kClassMainboard,
         "ASUSTeK COMPUTER INC. ROG CROSSHAIR VII HERO",
         {{kFan, {2, 1412.0f}}}},
        {sdk::kClassDisplayAdapter,
         "NVIDIA GeForce RTX 3070",
         {{kTemp, {1, 61.0f}},
          {kFan, {1, 1650.0f}},
          {kClock, {1, 1845.0f}},
          {kLoad, {1, 37.0f}},
          {kPower, {1, 215.5f}}}},
        {sdk::kClassStorage, "Samsung SSD 860 EVO 500GB", {{kTemp, {1, 31.0f}}}}},
       52.125f,
       16336372 / 1024,
       0,
       {}},
      {"arm-board",
       {{sdk::kClassProcessor,
         "Raspberry Pi 4 Model B Rev 1.4",
         {{kTemp, {1, 48.686f}}, {kClock, {1, 1500.0f}}, {kLoad, {1, kAbsent}}}}},
       48.686f,
       3881828 / 1024,
       0,
       {}},
  };
  return rows;
}

class ProviderMachineTest : public ::testing::TestWithParam<MachineRow> {
 protected:
  // Runs before any test of the suite and is not unset here, so every provider these tests create
  // uses the fake NVML.
  static void SetUpTestSuite() { ::setenv("QUARNEL_NVML_LIBRARY", QUARNEL_FAKE_NVML, 1); }
};

TEST_P(ProviderMachineTest, AnswersDevicesSensorsAndInventory) {
  const MachineRow& row = GetParam();
  ProviderLibrary library;
  ASSERT_TRUE(library.IsLoaded()) << ::dlerror();
  // Read straight from the source tree, never a copy, so nothing here changes the fixture.
  ProviderInstance provider(library, QUARNEL_SOURCE_DIR "/tests/fixtures/machines/" + row.machine);
  ASSERT_NE(provider.Handle(), nullptr);
  // A single refresh: rate sensors such as utilisation have only one sample, which is why their
  // rows expect kAbsent.
  provider.Refresh();

  // Asserted, not expected, so indexing row.devices below never runs past its end.
  ASSERT_EQ(provider.DeviceCount(), static_cast<int>(row.devices.size()));
  for (int device = 0; device < provider.DeviceCount(); ++device) {
    const ExpectedDevice& expected = row.devices[static_cast<std::size_t>(device)];
    SCOPED_TRACE("device " + std::to_string(device) + " " + expected.name);
    EXPECT_EQ(provider.DeviceClass(device), expected.deviceClass);
    EXPECT_EQ(provider.DeviceName(device), expected.name);
    int total = 0;
    for (const int sensorClass : {kTemp, kFan, kPower, kLoad, kClock}) {
      SCOPED_TRACE("class " + std::to_string(sensorClass));
      const auto found = expected.classes.find(sensorClass);
      // A class the row leaves out expects no sensors and a failed first reading.
      const ExpectedClass want =
          found != expected.classes.end() ? found->second : ExpectedClass{0, kAbsent};
      EXPECT_EQ(provider.SensorCount(device, sensorClass), want.count);
      total += want.count;
      const auto reading = provider.Reading(device, 0, sensorClass);
      if (want.primary) {
        ASSERT_TRUE(reading.has_value());
        EXPECT_NEAR(*reading, *want.primary, 1e-3);
      } else {
        EXPECT_FALSE(reading.has_value());
      }
    }
    // The kSensorAll count equals the five classes' sum, so the device carries no sensor of any
    // other class.
    EXPECT_EQ(provider.SensorCount(device, sdk::kSensorAll), total);
    // Index total is one past the last sensor, so the reading must fail.
    EXPECT_FALSE(provider.Reading(device, total, sdk::kSensorAll).has_value());
  }
  // A device index equal to the count is out of range and answers -1.
  EXPECT_EQ(provider.SensorCount(provider.DeviceCount(), kTemp), -1);

  EXPECT_NEAR(
      library.Get<SdkProcessorTemperatureFn>(kSdkProcessorTemperature)(provider.Handle(), 0),
      row.processorTemperature, 1e-3);
  EXPECT_EQ(library.Get<SdkMemorySizeFn>(kSdkMemorySize)(provider.Handle()), row.memorySizeMb);
  EXPECT_EQ(library.Get<SdkMemoryTypeFn>(kSdkMemoryType)(provider.Handle()), row.memoryType);
  const auto moduleName = library.Get<SdkMemoryModuleNameFn>(kSdkMemoryModuleName);
  // Runs one past the last module (<=) so the final pass checks that an unknown module gives no
  // string.
  for (std::size_t module = 0; module <= row.moduleNames.size(); ++module) {
    const auto name = provider.TakeString(moduleName(provider.Handle(), static_cast<int>(module)));
    if (module < row.moduleNames.size()) {
      EXPECT_EQ(name, row.moduleNames[module]);
    } else {
      EXPECT_EQ(name, std::nullopt);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProviderMachineTest, ::testing::ValuesIn(Machines()),
                         [](const ::testing::TestParamInfo<MachineRow>& row) {
                           std::string name = row.param.machine;
                           // gtest names allow only letters, digits and underscores: "amd-desktop"
                           // becomes "amd_desktop".
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// Every one of the 17 known ids must be answered; 0 and an arbitrary unknown id must give null.
TEST(ProviderExportTest, AnswersEveryOperationAndNothingElse) {
  ProviderLibrary library;
  ASSERT_TRUE(library.IsLoaded()) << ::dlerror();
  for (const std::uint32_t id :
       {kSdkCreate, kSdkInitialise, kSdkPostInitQuery, kSdkRefresh, kSdkDeviceCount,
        kSdkDeviceClass, kSdkDeviceName, kSdkSensorCount, kSdkSensorReading,
        kSdkProcessorTemperature, kSdkMemorySize, kSdkMemoryType, kSdkMemoryModuleName, kSdkClose,
        kSdkDestroy, kSdkReleaseString, kSdkCreateAtRoot}) {
    EXPECT_NE(library.Query(id), nullptr) << std::hex << id;
  }
  EXPECT_EQ(library.Query(0u), nullptr);
  EXPECT_EQ(library.Query(0x12345678u), nullptr);
}

TEST(ProviderExportTest, CreateReadsTheRootFromTheEnvironment) {
  ProviderLibrary library;
  ASSERT_TRUE(library.IsLoaded()) << ::dlerror();
  ::setenv(sdk::kSensorRootVariable, QUARNEL_SOURCE_DIR "/tests/fixtures/machines/arm-board", 1);
  QuarnelSdkHandle handle = library.Get<SdkCreateFn>(kSdkCreate)();
  ::unsetenv(sdk::kSensorRootVariable);
  ASSERT_NE(handle, nullptr);
  // Set to -1 so the checks below see whether the calls wrote them.
  int first = -1;
  int second = -1;
  int devices = -1;
  EXPECT_NE(library.Get<SdkInitialiseFn>(kSdkInitialise)(handle, 0x7FFFFFFF, &first, &second), 0);
  // Nonzero means success; devices then matches arm-board's single device.
  EXPECT_NE(library.Get<SdkPostInitQueryFn>(kSdkPostInitQuery)(handle, &devices), 0);
  EXPECT_EQ(library.Get<SdkDeviceCountFn>(kSdkDeviceCount)(handle), 1);
  EXPECT_EQ(devices, 1);
  // Close comes before destroy, the handle being unusable after destroy.
  library.Get<SdkCloseFn>(kSdkClose)(handle);
  library.Get<SdkDestroyFn>(kSdkDestroy)(handle);
}

}  // namespace
}  // namespace quarnel::test
