// SPDX-License-Identifier: GPL-3.0-or-later
// CSystemInfo against fake providers loaded with dlopen, as the real provider is.
#include "hardware/system_info.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "fake_provider_script.h"
#include "hardware/library_loader.h"
#include "hardware/provider/sdk_abi.h"

namespace quarnel {
namespace {

// FAKE_PROVIDER_DIR and FAKE_LIBRARY_SUFFIX come from the build. The broken library lacks the
// QueryInterface export, and no library is ever built under the missing name, so loading it fails.
constexpr const char* kFakeFolder = FAKE_PROVIDER_DIR;
constexpr const char* kFakeFile = "libquarnel_fake_provider" FAKE_LIBRARY_SUFFIX;
constexpr const char* kBrokenFile = "libquarnel_fake_provider_broken" FAKE_LIBRARY_SUFFIX;
constexpr const char* kMissingFile = "libquarnel_no_such_provider" FAKE_LIBRARY_SUFFIX;
// A root without a file: the adapters the system itself lists (the test machine's own
// graphics card) stay out of the names the provider gives.
constexpr const char* kNoMachine = "/nonexistent-quarnel-machine";

// Short aliases for the SDK's device and sensor classes used throughout the scripts.
constexpr int kCpu = sdk::kClassProcessor;
constexpr int kGpu = sdk::kClassDisplayAdapter;
constexpr int kBoard = sdk::kClassMainboard;
constexpr int kDisk = sdk::kClassStorage;
constexpr int kTemp = sdk::kSensorTemperature;
constexpr int kFan = sdk::kSensorFan;
constexpr int kPower = sdk::kSensorPower;
constexpr int kLoad = sdk::kSensorUtilisation;
constexpr int kClock = sdk::kSensorClock;

// FakeDevice{} zeroes every field, so copying at most kFakeNameSize - 1 bytes leaves the name
// terminated. Sensors are stored in the order given.
FakeDevice Device(int deviceClass, const char* name, std::initializer_list<FakeSensor> sensors) {
  FakeDevice device{};
  device.deviceClass = deviceClass;
  std::strncpy(device.name, name, kFakeNameSize - 1);
  for (const FakeSensor& sensor : sensors) device.sensors[device.sensorCount++] = sensor;
  return device;
}

// A last field of 1 makes the fake report the reading as failed while it still holds a value,
// which lets the cases check that a failed value is never stored.
FakeSensor Sensor(int sensorClass, float value) { return FakeSensor{sensorClass, value, 0}; }
FakeSensor Failing(int sensorClass, float value) { return FakeSensor{sensorClass, value, 1}; }

// absent lists operation ids the fake must not offer, so each missing export's fallback can be
// tested. memorySize starts at -1, meaning no memory size unless WithMemory sets one.
FakeScript Script(std::initializer_list<FakeDevice> devices,
                  std::initializer_list<std::uint32_t> absent = {}) {
  FakeScript script{};
  for (const FakeDevice& device : devices) script.devices[script.deviceCount++] = device;
  int i = 0;
  for (std::uint32_t id : absent) script.absentIds[i++] = id;
  script.memorySize = -1;
  return script;
}

// Overrides only the reported count. The scripted devices stay, so counts of -1 and 0 test how the
// caller treats a bad count.
FakeScript WithCount(FakeScript script, int deviceCount) {
  script.deviceCount = deviceCount;
  return script;
}

// The value of the separate processor-temperature operation. The read cases show it replacing a
// processor temperature sensor that reads exactly 0.0.
FakeScript WithProcessorTemperature(FakeScript script, float value) {
  script.processorTemperature = value;
  return script;
}

FakeScript WithMemory(FakeScript script, const char* module, int sizeMb, int type) {
  std::strncpy(script.memoryModuleName, module, kFakeNameSize - 1);
  script.memorySize = sizeMb;
  script.memoryType = type;
  return script;
}

// One device of each read class, with the values Full() lists. The mainboard's fan is what becomes
// the CPU fan.
FakeScript FullMachine(std::initializer_list<std::uint32_t> absent = {}) {
  return Script(
      {Device(kCpu, "AMD Ryzen 7 5800X",
              {Sensor(kTemp, 45.5f), Sensor(kClock, 3600.0f), Sensor(kLoad, 12.5f),
               Sensor(kPower, 65.0f)}),
       Device(kGpu, "Radeon RX 6700 XT",
              {Sensor(kTemp, 50.0f), Sensor(kFan, 1500.0f), Sensor(kClock, 1800.0f),
               Sensor(kLoad, 30.0f), Sensor(kPower, 120.0f)}),
       Device(kBoard, "ASUSTeK ROG STRIX B550-F", {Sensor(kFan, 900.0f), Sensor(kTemp, 30.0f)}),
       Device(kDisk, "Samsung SSD 980 PRO 1TB", {Sensor(kTemp, 40.0f)})},
      absent);
}

// Loads the fake provider itself too, so the test can script it before CSystemInfo loads
// it and read its call counts after CSystemInfo has closed it.
class FakeProviderTest : public ::testing::Test {
 protected:
  // The test opens the same library file CSystemInfo later opens, and the platform loader returns
  // the image already loaded. So the script set here is the one CSystemInfo sees, and this handle
  // keeps the library and its counters alive after CSystemInfo closes it.
  void SetUp() override {
    const std::string path = std::string(kFakeFolder) + "/" + kFakeFile;
    std::string problem;
    library_ = OpenLibrary(path, problem);
    ASSERT_NE(library_, nullptr) << problem;
    setScript_ = reinterpret_cast<FakeProviderSetScriptFn>(
        LibraryFunction(library_, "FakeProviderSetScript"));
    calls_ = reinterpret_cast<FakeProviderCallsFn>(LibraryFunction(library_, "FakeProviderCalls"));
    ASSERT_NE(setScript_, nullptr);
    ASSERT_NE(calls_, nullptr);
  }
  // Runs after each test body, so counters read inside the body were taken while this handle still
  // held the library.
  void TearDown() override {
    if (library_ != nullptr) CloseLibrary(library_);
  }

  void SetScript(const FakeScript& script) { setScript_(&script); }
  const FakeCalls& Calls() { return *calls_(); }

  void* library_ = nullptr;
  FakeProviderSetScriptFn setScript_ = nullptr;
  FakeProviderCallsFn calls_ = nullptr;
};

// Compares every field with exact float equality, so the scripted values must arrive in the
// snapshot unchanged.
void ExpectSnapshot(const SensorSnapshot& actual, const SensorSnapshot& expected) {
  EXPECT_EQ(actual.cpuTemperature, expected.cpuTemperature);
  EXPECT_EQ(actual.gpuTemperature, expected.gpuTemperature);
  EXPECT_EQ(actual.cpuFan, expected.cpuFan);
  EXPECT_EQ(actual.gpuFan, expected.gpuFan);
  EXPECT_EQ(actual.cpuClock, expected.cpuClock);
  EXPECT_EQ(actual.gpuClock, expected.gpuClock);
  EXPECT_EQ(actual.cpuLoad, expected.cpuLoad);
  EXPECT_EQ(actual.gpuLoad, expected.gpuLoad);
  EXPECT_EQ(actual.cpuPower, expected.cpuPower);
  EXPECT_EQ(actual.gpuPower, expected.gpuPower);
}

// A test name from a case's label: its letters and digits.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  // Googletest names may hold only letters, digits and underscores. Dropping everything else turns
  // "device count -1" into devicecount1, so labels must stay distinct after the dropping.
  std::string name;
  for (const char* c = param.param.label; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

// Every sensor class in the order kSensorCycle gives. A case that reads this list fills every
// field its script can supply.
const std::vector<SensorClass> kCycle(std::begin(kSensorCycle), std::end(kSensorCycle));

struct ReadCase {
  const char* label;
  FakeScript script;
  std::vector<SensorClass> calls;
  SensorSnapshot expected;
};

// Fields in SensorSnapshot's order: temperature, fan, clock, load and power, each with the CPU
// value before the GPU one. The CPU fan, 900, comes from the mainboard.
SensorSnapshot Full() {
  return SensorSnapshot{45.5f,   50.0f, 900.0f, 1500.0f, 3600.0f,
                        1800.0f, 12.5f, 30.0f,  65.0f,   120.0f};
}

SensorSnapshot OnlyCpuTemperature(float value) {
  SensorSnapshot snapshot;
  snapshot.cpuTemperature = value;
  return snapshot;
}

std::vector<ReadCase> ReadCases() {
  SensorSnapshot powerOnly;
  powerOnly.cpuPower = 65.0f;
  powerOnly.gpuPower = 120.0f;
  // The second adapter supplies the clock, 2000, but has no temperature, so the first adapter's 60
  // stays.
  SensorSnapshot laterGpu;
  laterGpu.gpuClock = 2000.0f;
  laterGpu.gpuTemperature = 60.0f;
  // The GPU's failing clock leaves gpuClock at its default while the processor's clock is stored.
  SensorSnapshot failedGpuClock;
  failedGpuClock.cpuClock = 3600.0f;
  // The mainboard has no fan, and the GPU's fan fills only gpuFan, never cpuFan.
  SensorSnapshot noBoardFan;
  noBoardFan.gpuFan = 1500.0f;
  // A processor whose temperature sensor reads 0.0. The cases built on it expect the
  // processor-temperature operation to replace that value, even with 0.0, and -1 when the
  // operation is absent. A reading of 0.5 is kept.
  const FakeScript zeroCpu = Script({Device(kCpu, "cpu", {Sensor(kTemp, 0.0f)})});
  // Device counts of -1 and 0, and a missing sensor-count, reading or device-class operation,
  // leave the snapshot empty. A missing refresh, create, initialise or close still gives every
  // value. Devices outside the processor, display adapter and mainboard classes fill nothing.
  return {
      {"every field from its device", FullMachine(), kCycle, Full()},
      {"power touches only the power fields", FullMachine(), {SensorClass::Power}, powerOnly},
      {"device count -1", WithCount(FullMachine(), -1), kCycle, {}},
      {"device count 0", WithCount(FullMachine(), 0), kCycle, {}},
      {"processor at 0.0 takes the processor temperature",
       WithProcessorTemperature(zeroCpu, 41.25f),
       {SensorClass::Temperature},
       OnlyCpuTemperature(41.25f)},
      {"processor temperature taken as it comes, even 0.0",
       WithProcessorTemperature(zeroCpu, 0.0f),
       {SensorClass::Temperature},
       OnlyCpuTemperature(0.0f)},
      {"processor at 0.0 without the processor-temperature operation",
       Script({Device(kCpu, "cpu", {Sensor(kTemp, 0.0f)})}, {kSdkProcessorTemperature}),
       {SensorClass::Temperature},
       OnlyCpuTemperature(-1.0f)},
      {"processor at 0.5 stays 0.5",
       WithProcessorTemperature(Script({Device(kCpu, "cpu", {Sensor(kTemp, 0.5f)})}), 41.25f),
       {SensorClass::Temperature},
       OnlyCpuTemperature(0.5f)},
      {"first sensor of the class is the one read",
       Script({Device(kCpu, "cpu", {Sensor(kTemp, 70.0f), Sensor(kTemp, 60.0f)})}),
       {SensorClass::Temperature},
       OnlyCpuTemperature(70.0f)},
      {"the later display adapter wins",
       Script({Device(kGpu, "igpu", {Sensor(kClock, 1000.0f), Sensor(kTemp, 60.0f)}),
               Device(kGpu, "dgpu", {Sensor(kClock, 2000.0f)})}),
       kCycle, laterGpu},
      {"sensor count absent", FullMachine({kSdkSensorCount}), kCycle, {}},
      {"sensor reading absent", FullMachine({kSdkSensorReading}), kCycle, {}},
      {"device class absent", FullMachine({kSdkDeviceClass}), kCycle, {}},
      {"refresh absent still reads", FullMachine({kSdkRefresh}), kCycle, Full()},
      {"create, initialise and close absent still read",
       FullMachine({kSdkCreate, kSdkCreateAtRoot, kSdkInitialise, kSdkPostInitQuery, kSdkClose,
                    kSdkDestroy}),
       kCycle, Full()},
      {"failed reading stores nothing",
       Script({Device(kCpu, "cpu", {Sensor(kClock, 3600.0f)}),
               Device(kGpu, "gpu", {Failing(kClock, 1800.0f)})}),
       {SensorClass::Clock},
       failedGpuClock},
      {"mainboard without a fan",
       Script({Device(kBoard, "board", {Sensor(kTemp, 30.0f)}),
               Device(kGpu, "gpu", {Sensor(kFan, 1500.0f)})}),
       kCycle, noBoardFan},
      {"other device classes are ignored",
       Script({Device(8, "other", {Sensor(kTemp, 70.0f), Sensor(kFan, 800.0f)}),
               Device(kDisk, "disk", {Sensor(kTemp, 38.0f)})}),
       kCycle,
       {}},
  };
}

class ReadSensorsTest : public FakeProviderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadSensorsTest, FillsTheSnapshotWithItsFallbacks) {
  const ReadCase& row = GetParam();
  // Set before LoadSdk, because loading already starts the provider and refreshes it once.
  SetScript(row.script);
  {
    CSystemInfo info;
    info.LoadSdk(kFakeFolder, kFakeFile);
    ASSERT_TRUE(info.SdkLoaded());
    info.CollectInventory();
    // CollectInventory stores no readings. Only ReadSensors fills the snapshot.
    ExpectSnapshot(info.snapshot(), SensorSnapshot{});
    for (SensorClass sensorClass : row.calls) info.ReadSensors(sensorClass);
    ExpectSnapshot(info.snapshot(), row.expected);
  }
  bool refreshAbsent = false;
  // An absent refresh operation means the fake cannot count any refresh.
  for (std::uint32_t id : row.script.absentIds) refreshAbsent |= id == kSdkRefresh;
  // One refresh at load and one per call, whatever the device count.
  EXPECT_EQ(Calls().refreshes, refreshAbsent ? 0 : 1 + static_cast<int>(row.calls.size()));
  // Checked after CSystemInfo is destroyed: every string the provider handed out has been
  // released.
  EXPECT_EQ(Calls().liveStrings, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadSensorsTest, ::testing::ValuesIn(ReadCases()),
                         CaseName<ReadCase>);

TEST_F(FakeProviderTest, FailedOrVanishedReadingKeepsTheLastValueForAShortWhile) {
  // A GPU with a clock sensor at index 0 and a temperature sensor at 1. Shortening sensorCount
  // later makes the temperature sensor vanish.
  FakeScript script =
      Script({Device(kGpu, "gpu", {Sensor(kClock, 1800.0f), Sensor(kTemp, 55.0f)})});
  SetScript(script);
  CSystemInfo info;
  info.LoadSdk(kFakeFolder, kFakeFile);
  info.CollectInventory();
  info.ReadSensors(SensorClass::Clock);
  info.ReadSensors(SensorClass::Temperature);
  EXPECT_EQ(info.snapshot().gpuClock, 1800.0f);
  EXPECT_EQ(info.snapshot().gpuTemperature, 55.0f);

  script.devices[0].sensors[0] = Failing(kClock, 300.0f);  // the reading fails
  script.devices[0].sensorCount = 1;                       // the temperature sensor is gone
  SetScript(script);
  // The fields that GPU clock and GPU temperature fill. StoredFrom tells whether the snapshot
  // still counts a value as stored for that field.
  const SensorField& clock = *FindSensorField(kGpu, kClock);
  const SensorField& temperature = *FindSensorField(kGpu, kTemp);
  // For kFailedReadsKept failed reads in a row, both old values stay and still count as stored.
  for (int failed = 1; failed <= CSystemInfo::kFailedReadsKept; ++failed) {
    info.ReadSensors(SensorClass::Clock);
    info.ReadSensors(SensorClass::Temperature);
    EXPECT_EQ(info.snapshot().gpuClock, 1800.0f) << failed;
    EXPECT_EQ(info.snapshot().gpuTemperature, 55.0f) << failed;
    EXPECT_TRUE(info.StoredFrom(clock));
    // Reading the other classes neither fails nor keeps these values.
    info.ReadSensors(SensorClass::Fan);
  }
  // Failing on: absent, not frozen.
  info.ReadSensors(SensorClass::Clock);
  info.ReadSensors(SensorClass::Temperature);
  // One failure past the limit clears both fields to 0.0 and marks them as not stored.
  EXPECT_FALSE(info.StoredFrom(clock));
  EXPECT_FALSE(info.StoredFrom(temperature));
  EXPECT_EQ(info.snapshot().gpuClock, 0.0f);
  EXPECT_EQ(info.snapshot().gpuTemperature, 0.0f);

  script.devices[0].sensors[0] = Sensor(kClock, 2100.0f);
  SetScript(script);
  info.ReadSensors(SensorClass::Clock);
  // A good reading is stored at once, even after the field was cleared.
  EXPECT_EQ(info.snapshot().gpuClock, 2100.0f);
  EXPECT_TRUE(info.StoredFrom(clock));
  // One good reading starts the count of failures over.
  script.devices[0].sensors[0] = Failing(kClock, 300.0f);
  SetScript(script);
  info.ReadSensors(SensorClass::Clock);
  // After the reset, a single failure keeps 2100 instead of clearing it.
  EXPECT_EQ(info.snapshot().gpuClock, 2100.0f);
}

// The threading contract: after LoadSdk and CollectInventory, a worker samples while the
// owner reads the inventory (the ThreadSanitizer build checks this).
TEST_F(FakeProviderTest, WorkerSamplesWhileTheOwnerReadsTheInventory) {
  SetScript(FullMachine());
  CSystemInfo info;
  info.LoadSdk(kFakeFolder, kFakeFile);
  info.CollectInventory();
  SensorSnapshot seen;
  // The worker writes seen only after its last cycle, and join orders that write before the check
  // below.
  std::thread worker([&info, &seen] {
    for (int cycle = 0; cycle < 50; ++cycle) {
      for (SensorClass sensorClass : kCycle) info.ReadSensors(sensorClass);
    }
    seen = info.snapshot();
  });
  std::size_t names = 0;
  // Each pass adds the processor name's length plus one for the single disk, so the total is fixed
  // by FullMachine.
  for (int i = 0; i < 50; ++i)
    names += info.inventory().processorName.size() + info.inventory().diskNames.size();
  worker.join();
  EXPECT_EQ(names, 50 * (std::string("AMD Ryzen 7 5800X").size() + 1));
  ExpectSnapshot(seen, Full());
}

TEST_F(FakeProviderTest, StartsAndStopsTheProvider) {
  SetScript(FullMachine());
  {
    CSystemInfo info;
    // A folder given with a trailing slash still finds the library.
    info.LoadSdk(std::string(kFakeFolder) + "/", kFakeFile);
    EXPECT_EQ(Calls().created, 1);
    EXPECT_STREQ(Calls().createRoot, "");
    // The initialise flags and the single post-init query are what CSystemInfo passes at load. The
    // one refresh comes from the load alone.
    EXPECT_EQ(Calls().initialiseFlags, 0x7FFFFFFF);
    EXPECT_EQ(Calls().postInitQueries, 1);
    EXPECT_EQ(Calls().refreshes, 1);
    // A second load keeps the provider already running.
    info.LoadSdk(kFakeFolder, kFakeFile);
    EXPECT_EQ(Calls().created, 1);
    EXPECT_EQ(Calls().closes, 0);
  }
  // Leaving the scope closes and destroys the instance exactly once, and no call reached the fake
  // with a null instance.
  EXPECT_EQ(Calls().closes, 1);
  EXPECT_EQ(Calls().destroys, 1);
  EXPECT_EQ(Calls().nullInstanceCalls, 0);
  EXPECT_EQ(Calls().liveStrings, 0);
}

TEST_F(FakeProviderTest, HandsAFixtureRootToTheProvider) {
  SetScript(FullMachine());
  {
    // The root in SystemInfoOptions is handed to the provider when it is created. Without one, the
    // fake records an empty root.
    CSystemInfo info(SystemInfoOptions{"/srv/fixture"});
    info.LoadSdk(kFakeFolder, kFakeFile);
  }
  EXPECT_EQ(Calls().created, 1);
  EXPECT_STREQ(Calls().createRoot, "/srv/fixture");
}

// Every operation absent: what a missing or broken library leaves.
void ExpectNothingFromTheProvider(CSystemInfo& info) {
  // With no library loaded, the later calls must still be harmless: deviceCount stays -1 and every
  // text stays empty.
  EXPECT_FALSE(info.SdkLoaded());
  info.CollectInventory();
  for (SensorClass sensorClass : kCycle) info.ReadSensors(sensorClass);
  EXPECT_EQ(info.deviceCount(), -1);
  ExpectSnapshot(info.snapshot(), SensorSnapshot{});
  const HardwareInventory& inventory = info.inventory();
  EXPECT_EQ(inventory.processorName, "");
  EXPECT_EQ(inventory.mainboardName, "");
  EXPECT_EQ(inventory.displayAdapterName, "");
  EXPECT_EQ(inventory.memoryText, "");
  EXPECT_TRUE(inventory.diskNames.empty());
}

TEST(SystemInfoWithoutProvider, MissingBrokenOrUnnamedLibraryLeavesEveryOperationAbsent) {
  // An empty file name counts as a failed load, like a missing or broken file. kNoMachine keeps
  // adapters listed by the system out of the names.
  for (const char* file : {kMissingFile, kBrokenFile, ""}) {
    SCOPED_TRACE(file);
    CSystemInfo info(SystemInfoOptions{kNoMachine});
    info.LoadSdk(kFakeFolder, file);
    ExpectNothingFromTheProvider(info);
  }
}

TEST(SystemInfoWithoutProvider, SaysWhyEachAttemptFailedUntilOneLoads) {
  CSystemInfo info;
  info.LoadSdk(kFakeFolder, kMissingFile);
  info.LoadSdk(kFakeFolder, kBrokenFile);
  // LoadProblem keeps a message for each failed attempt, in order. The platform loader's text for
  // the missing file comes first, with MISSING_LIBRARY_WORDS set by the build, and the broken
  // file's missing export comes after it.
  const std::string problem = info.LoadProblem();
  // The loader's own words for the missing file, then the export the broken one lacks.
  const auto missing = problem.find(std::string(kMissingFile) + ": " + MISSING_LIBRARY_WORDS);
  const auto broken = problem.find(std::string(kBrokenFile) + ": no QueryInterface");
  EXPECT_NE(missing, std::string::npos) << problem;
  EXPECT_NE(broken, std::string::npos) << problem;
  EXPECT_LT(missing, broken) << problem;
}

TEST(SystemInfoWithoutProvider, StillReadsTheSystemTexts) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows' inventory comes from the system's own calls, not from a root folder";
#endif
  // The fixture root supplies the network, OS and sound texts from files alone. The provider stays
  // absent because LoadSdk is never called.
  CSystemInfo info(
      SystemInfoOptions{std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/inventory/desktop"});
  ExpectNothingFromTheProvider(info);
  EXPECT_EQ(info.inventory().networkAdapterName, "Intel Corporation Ethernet Controller I225-V");
  EXPECT_EQ(info.inventory().osVersionText, "Debian GNU/Linux\t12 (bookworm)");
  EXPECT_EQ(info.inventory().soundDeviceNames,
            (std::vector<std::string>{"HDA ATI HDMI at 0xfcb20000 irq 110",
                                      "HD-Audio Generic at 0xfcb00000 irq 112"}));
}

// The inventory expected after CollectInventory: deviceCount as the provider reports it, and the
// names and memory text CSystemInfo builds.
struct InventoryCase {
  const char* label;
  FakeScript script;
  int deviceCount;
  const char* processorName;
  const char* mainboardName;
  const char* displayAdapterName;
  const char* memoryText;
  std::vector<std::string> diskNames;
};

std::vector<InventoryCase> InventoryCases() {
  // Two processors and three disks, interleaved. The later processor's name wins, and disks are
  // listed in device order, but only those with sensors. The class-8 device is not named, yet
  // deviceCount counts all eight.
  const FakeScript machine =
      WithMemory(Script({Device(kCpu, "AMD Ryzen 5 3600", {Sensor(kTemp, 40.0f)}),
                         Device(kDisk, "Samsung SSD 980 PRO 1TB", {Sensor(kTemp, 38.0f)}),
                         Device(kCpu, "AMD Ryzen 9 7950X", {Sensor(kClock, 4500.0f)}),
                         Device(kDisk, "WDC WD40EFRX-68N32N0", {}),
                         Device(kBoard, "ASUSTeK ROG STRIX B550-F", {Sensor(kFan, 900.0f)}),
                         Device(kGpu, "Radeon RX 6700 XT", {Sensor(kTemp, 50.0f)}),
                         Device(kDisk, "CT1000P5SSD8", {Sensor(kTemp, 35.0f)}),
                         Device(8, "other class", {Sensor(kTemp, 1.0f)})}),
                 "Kingston KF3200C16D4/16GX", 16384, 10);
  // Gives the memory cases a named processor and nothing else.
  const FakeScript cpuOnly = Script({Device(kCpu, "cpu", {Sensor(kTemp, 1.0f)})});
  // Memory text is the module name, a space, the size and the type's name. Here 16384 and 2048 MB
  // show in GB while 16300 and 1024 stay in MB, and a size of -1 drops the size. An empty module
  // name leaves the leading space, and types 0 and 12 add no name. With sensor counts absent no
  // device is named, yet the memory text is still built.
  return {
      {"later device of a class wins; disks with sensors in order",
       machine,
       8,
       "AMD Ryzen 9 7950X",
       "ASUSTeK ROG STRIX B550-F",
       "Radeon RX 6700 XT",
       "Kingston KF3200C16D4/16GX 16 GB DDR4",
       {"Samsung SSD 980 PRO 1TB", "CT1000P5SSD8"}},
      {"device count absent",
       Script({Device(kCpu, "cpu", {Sensor(kTemp, 1.0f)})}, {kSdkDeviceCount}),
       -1,
       "",
       "",
       "",
       "",
       {}},
      {"device count 0", WithCount(cpuOnly, 0), 0, "", "", "", "", {}},
      {"sensor count absent",
       WithMemory(FullMachine({kSdkSensorCount}), "", 8192, 9),
       4,
       "",
       "",
       "",
       " 8 GB DDR3",
       {}},
      {"device class absent", FullMachine({kSdkDeviceClass}), 4, "", "", "", "", {}},
      {"device name absent", FullMachine({kSdkDeviceName}), 4, "", "", "", "", {""}},
      {"null names read as empty",
       Script({Device(kCpu, "", {Sensor(kTemp, 1.0f)}), Device(kDisk, "", {Sensor(kTemp, 1.0f)})}),
       2,
       "",
       "",
       "",
       "",
       {""}},
      {"16384 MB", WithMemory(cpuOnly, "", 16384, 11), 1, "cpu", "", "", " 16 GB DDR4", {}},
      {"2048 MB",
       WithMemory(cpuOnly, "M378A5244CB0", 2048, 9),
       1,
       "cpu",
       "",
       "",
       "M378A5244CB0 2 GB DDR3",
       {}},
      {"16300 MB", WithMemory(cpuOnly, "", 16300, 12), 1, "cpu", "", "", " 16300 MB", {}},
      {"1024 MB", WithMemory(cpuOnly, "", 1024, 0), 1, "cpu", "", "", " 1024 MB", {}},
      {"size -1", WithMemory(cpuOnly, "", -1, 10), 1, "cpu", "", "", " DDR4", {}},
      {"DDR5",
       WithMemory(cpuOnly, "CMK32GX5M2B5600C36", 32768, sdk::kMemoryDdr5),
       1,
       "cpu",
       "",
       "",
       "CMK32GX5M2B5600C36 32 GB DDR5",
       {}},
      {"board and GPU without sensors are named; a drive without one is not",
       Script({Device(kCpu, "cpu", {Sensor(kTemp, 1.0f)}), Device(kBoard, "board, no fan chip", {}),
               Device(kGpu, "GPU without its library", {}), Device(kDisk, "disk", {})}),
       4,
       "cpu",
       "board, no fan chip",
       "GPU without its library",
       "",
       {}},
      {"memory operations absent",
       WithMemory(Script({}, {kSdkMemorySize, kSdkMemoryType, kSdkMemoryModuleName}), "DIMM", 4096,
                  9),
       0,
       "",
       "",
       "",
       "",
       {}},
  };
}

class CollectInventoryTest : public FakeProviderTest,
                             public ::testing::WithParamInterface<InventoryCase> {};

TEST_P(CollectInventoryTest, NamesDevicesAndMemory) {
  const InventoryCase& row = GetParam();
  SetScript(row.script);
  {
    // kNoMachine keeps the test machine's own listed adapters out of displayAdapterName.
    CSystemInfo info(SystemInfoOptions{kNoMachine});
    info.LoadSdk(kFakeFolder, kFakeFile);
    info.CollectInventory();
    EXPECT_EQ(info.deviceCount(), row.deviceCount);
    const HardwareInventory& inventory = info.inventory();
    EXPECT_EQ(inventory.processorName, row.processorName);
    EXPECT_EQ(inventory.mainboardName, row.mainboardName);
    EXPECT_EQ(inventory.displayAdapterName, row.displayAdapterName);
    EXPECT_EQ(inventory.memoryText, row.memoryText);
    EXPECT_EQ(inventory.diskNames, row.diskNames);
  }
  // Checked after the scope, so every name string fetched during CollectInventory has been
  // released.
  EXPECT_EQ(Calls().liveStrings, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CollectInventoryTest, ::testing::ValuesIn(InventoryCases()),
                         CaseName<InventoryCase>);

}  // namespace
}  // namespace quarnel
