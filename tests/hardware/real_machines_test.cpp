// SPDX-License-Identifier: GPL-3.0-or-later
// The provider on 130 real machines: each `sensors` dump in tests/fixtures/machines/dumps
// becomes a fixture tree, and the values shown must be those a user reading the dump
// expects (expected.tsv beside the dumps).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine.h"
#include "provider_settings.h"
#include "sdk_abi.h"
#include "sensors_dump.h"

namespace quarnel::test {
namespace {
namespace fs = std::filesystem;

// Root of the recorded dumps, made absolute from QUARNEL_SOURCE_DIR, which the build defines, so
// the test does not depend on the working directory. Dumps sit under desktop/ and mobile/, with
// expected.tsv beside them.
const fs::path kDumps = QUARNEL_SOURCE_DIR "/tests/fixtures/machines/dumps";

// One row of expected.tsv: the dump's path relative to kDumps and the five values a user reads
// from it. An empty optional means the machine must show nothing for that value.
struct Expected {
  std::string dump;
  std::optional<double> cpuTemperature;
  std::optional<double> cpuFan;
  std::optional<double> gpuTemperature;
  std::optional<double> gpuFan;
  std::optional<double> gpuPower;
};

// Googletest calls this to print a parameter, so a failing case shows its dump path instead of raw
// bytes.
void PrintTo(const Expected& row, std::ostream* out) { *out << row.dump; }

// A cell of "-" means no value. Any other cell must be a number, since std::stod throws on text it
// cannot convert.
std::optional<double> Cell(const std::string& text) {
  if (text == "-") return std::nullopt;
  return std::stod(text);
}

std::vector<Expected> ExpectedRows() {
  std::vector<Expected> rows;
  std::ifstream in(kDumps / "expected.tsv");
  // Blank lines and lines starting with '#' are skipped. Each other line is split on tabs into six
  // cells, in the column order of Expected.
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream cells(line);
    std::string dump, cpuTemperature, cpuFan, gpuTemperature, gpuFan, gpuPower;
    std::getline(cells, dump, '\t');
    std::getline(cells, cpuTemperature, '\t');
    std::getline(cells, cpuFan, '\t');
    std::getline(cells, gpuTemperature, '\t');
    std::getline(cells, gpuFan, '\t');
    std::getline(cells, gpuPower, '\t');
    rows.push_back({dump, Cell(cpuTemperature), Cell(cpuFan), Cell(gpuTemperature), Cell(gpuFan),
                    Cell(gpuPower)});
  }
  return rows;
}

class ScratchRoot {
 public:
  ScratchRoot() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern lives in a writable
    // std::string. If mkdtemp fails, root_ stays empty and the destructor removes nothing.
    std::string pattern = (fs::temp_directory_path() / "quarnel-dump-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  }
  ~ScratchRoot() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;
  const fs::path& Path() const { return root_; }

 private:
  fs::path root_;
};

// What the loader stores: the first sensor of the class on each device of the class, the
// later device winning when it has a reading.
std::optional<double> Shown(provider::Machine& machine, int deviceClass, int sensorClass) {
  std::optional<double> shown;
  for (int device = 0; device < machine.DeviceCount(); ++device) {
    if (machine.DeviceAt(device)->deviceClass != deviceClass) continue;
    if (machine.SensorCount(device, sensorClass) <= 0) continue;
    // Devices are walked in order and only a present reading replaces the value. With two display
    // adapters where the second has no reading, the first one's value stays.
    if (const auto reading = machine.Reading(device, 0, sensorClass)) shown = reading;
  }
  return shown;
}

void ExpectValue(const char* what, const std::optional<double>& shown,
                 const std::optional<double>& expected) {
  SCOPED_TRACE(what);
  if (!expected) {
    EXPECT_FALSE(shown.has_value()) << "shows " << shown.value_or(0.0);
    return;
  }
  // ASSERT returns only from this helper, so the test's remaining values are still checked.
  ASSERT_TRUE(shown.has_value()) << "expected " << *expected;
  // The tolerance is relative with a small floor. For 85.0 it is 1e-6 + 8.5e-5, so a value that
  // went through sysfs integers still matches the printed number.
  EXPECT_NEAR(*shown, *expected, 1e-6 + std::abs(*expected) * 1e-6);
}

class RealMachineTest : public ::testing::TestWithParam<Expected> {};

TEST_P(RealMachineTest, ShowsWhatTheUserExpects) {
  const Expected& row = GetParam();
  std::ifstream in(kDumps / row.dump);
  ASSERT_TRUE(in.good()) << row.dump;
  std::stringstream text;
  text << in.rdbuf();
  // rfind at position 0 checks that the text begins with the provenance line that ParseSensorsDump
  // skips.
  ASSERT_EQ(text.str().rfind("# path: ", 0), 0u) << "a dump starts with its provenance";

  ScratchRoot root;
  ASSERT_FALSE(root.Path().empty());
  WriteFixtureTree(ParseSensorsDump(text.str()), root.Path());
  // The provider is rooted at the fixture tree instead of the live system. It is refreshed once
  // before the shown values are collected.
  provider::Machine machine(root.Path());
  machine.Refresh();
  ExpectValue("CPU temperature", Shown(machine, sdk::kClassProcessor, sdk::kSensorTemperature),
              row.cpuTemperature);
  ExpectValue("CPU fan", Shown(machine, sdk::kClassMainboard, sdk::kSensorFan), row.cpuFan);
  ExpectValue("GPU temperature", Shown(machine, sdk::kClassDisplayAdapter, sdk::kSensorTemperature),
              row.gpuTemperature);
  ExpectValue("GPU fan", Shown(machine, sdk::kClassDisplayAdapter, sdk::kSensorFan), row.gpuFan);
  ExpectValue("GPU power", Shown(machine, sdk::kClassDisplayAdapter, sdk::kSensorPower),
              row.gpuPower);
}

INSTANTIATE_TEST_SUITE_P(Dumps, RealMachineTest, ::testing::ValuesIn(ExpectedRows()),
                         [](const ::testing::TestParamInfo<Expected>& row) {
                           std::string name = row.param.dump;
                           // Test names may hold only letters, digits and underscores, so
                           // desktop/075.txt becomes desktop_075_txt.
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// A desktop with an APU (0000:14:00.0, 54.04 W) and a Radeon card (0000:03:00.0, 85 W):
// the card is shown while awake, the APU while the card sleeps, and a pinned GPU always.
struct GpuChoice {
  // settings is provider settings text in the KEY=value form ParseProviderSettings reads. warned
  // says whether any of the machine's notes should be a warning.
  const char* name;
  const char* settings;
  bool cardSuspended;
  std::optional<double> gpuPower;
  std::optional<double> gpuFan;
  bool warned;
};

class GpuChoiceTest : public ::testing::TestWithParam<GpuChoice> {};

TEST_P(GpuChoiceTest, ShowsTheRightGpu) {
  const GpuChoice& row = GetParam();
  std::ifstream in(kDumps / "desktop/075.txt");
  std::stringstream text;
  text << in.rdbuf();
  ScratchRoot root;
  WriteFixtureTree(ParseSensorsDump(text.str()), root.Path());
  // WriteFixtureTree marks the device of each GPU driver active. Overwriting the card's
  // runtime_status at the path it uses for that slot puts the card to sleep before the machine is
  // built.
  if (row.cardSuspended) {
    std::ofstream(root.Path() / "sys/devices/pci0000:00/0000:03:00.0/power/runtime_status")
        << "suspended\n";
  }
  provider::Machine machine(root.Path(), {}, provider::ParseProviderSettings(row.settings));
  machine.Refresh();
  ExpectValue("GPU power", Shown(machine, sdk::kClassDisplayAdapter, sdk::kSensorPower),
              row.gpuPower);
  ExpectValue("GPU fan", Shown(machine, sdk::kClassDisplayAdapter, sdk::kSensorFan), row.gpuFan);
  bool warned = false;
  for (const provider::Note& note : machine.Notes()) warned |= note.warning;
  EXPECT_EQ(warned, row.warned);
}

// Without settings the awake card wins. While the card is asleep the APU's power shows, with no
// GPU fan. A pin picks its slot whatever the card's state. A pin to a slot absent from the tree
// falls back to the automatic choice and leaves a warning note.
INSTANTIATE_TEST_SUITE_P(
    Choices, GpuChoiceTest,
    ::testing::Values(GpuChoice{"card_awake", "", false, 85.0, 796.0, false},
                      GpuChoice{"card_asleep", "", true, 54.04, std::nullopt, false},
                      GpuChoice{"apu_pinned", "GPU=0000:14:00.0\n", false, 54.04, std::nullopt,
                                false},
                      GpuChoice{"card_pinned", "GPU=0000:03:00.0\n", false, 85.0, 796.0, false},
                      GpuChoice{"absent_pin", "GPU=0000:99:00.0\n", false, 85.0, 796.0, true}),
    [](const ::testing::TestParamInfo<GpuChoice>& row) { return std::string(row.param.name); });

TEST(RealMachineTableTest, CoversEveryDump) {
  std::size_t dumps = 0;
  for (const char* kind : {"desktop", "mobile"}) {
    for (const auto& entry : fs::directory_iterator(kDumps / kind)) {
      dumps += entry.path().extension() == ".txt" ? 1 : 0;
    }
  }
  // The count is fixed, so adding or removing a dump without updating it fails the test, and each
  // dump needs exactly one row in expected.tsv. The iteration is not recursive and counts only
  // .txt files.
  EXPECT_EQ(dumps, 130u);
  EXPECT_EQ(ExpectedRows().size(), dumps);
}

}  // namespace
}  // namespace quarnel::test
