// SPDX-License-Identifier: GPL-3.0-or-later
// quarneld --sensors run as a user runs it: the built program, copied into a folder of its
// own with or without a provider beside it, reading a fixture tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Fixture tree used whenever a test passes no root of its own; Run exports it to the child as
// QUARNEL_SENSOR_ROOT.
const std::string kInventoryRoot =
    std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/inventory/desktop";

// A minimal JSON reader: enough to check that the output is one well-formed object and to
// read its members. Any syntax error makes Parse fail.
struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue>;
// The variant lets JsonArray and JsonObject, declared before JsonValue is complete, hold values
// recursively. The alternative that is set tells the helpers below the JSON type, and every number
// is a double.
struct JsonValue {
  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> data;
};

// Recursive-descent parser over a borrowed string. pos_ advances through text_, and each private
// method consumes one token or production. A method returns false without restoring pos_, so any
// failure ends the whole parse.
class JsonReader {
 public:
  // text_ is kept by reference, so the string must outlive the reader; RunJson's local output
  // does.
  explicit JsonReader(const std::string& text) : text_(text) {}

  // Fails when anything but whitespace follows the first value, so two objects back to back or
  // trailing text are rejected.
  bool Parse(JsonValue& value) {
    if (!Value(value)) return false;
    Space();
    return pos_ == text_.size();
  }

 private:
  void Space() {
    while (pos_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos)
      ++pos_;
  }
  // Skips whitespace first, so punctuation is matched with or without spaces around it.
  bool Take(char c) {
    Space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // No whitespace is skipped here, because Value calls Space before trying the literals. A compare
  // that runs past the end only sees what remains, so a truncated literal fails.
  bool Word(std::string_view word) {
    if (text_.compare(pos_, word.size(), word) != 0) return false;
    pos_ += word.size();
    return true;
  }
  // Encodes code points up to 0xFFFF in one to three bytes. For example, 0xE9 gives 0xC0|3 = 0xC3,
  // then 0x80|0x29 = 0xA9.
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // Appends decoded characters to out. It returns true only on the closing quote, and false when
  // the text ends first.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      // Raw control bytes are rejected, so a successful parse proves the program escaped the tab
      // and the 0x01 byte in the disk names.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      // simple and meaning are parallel: the escape letter's index in one picks the character in
      // the other, so 'n' at index 5 gives a newline.
      const std::string_view simple = "\"\\/bfnrt";
      const std::string_view meaning = "\"\\/\b\f\n\r\t";
      if (const auto at = simple.find(e); at != std::string_view::npos) {
        out += meaning[at];
      } else if (e == 'u' && pos_ + 4 <= text_.size()) {
        AppendUtf8(out, static_cast<unsigned>(std::stoul(text_.substr(pos_, 4), nullptr, 16)));
        pos_ += 4;
      } else {
        return false;
      }
    }
    return false;
  }
  bool Value(JsonValue& value) {
    Space();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '{') {
      ++pos_;
      JsonObject object;
      if (!Take('}')) {
        do {
          std::string key;
          // A duplicate key is rejected before object[key] inserts it, and Value then fills the
          // inserted slot in place.
          if (!String(key) || !Take(':') || object.count(key) != 0 || !Value(object[key]))
            return false;
        } while (Take(','));
        if (!Take('}')) return false;
      }
      value.data = std::move(object);
      return true;
    }
    if (c == '[') {
      ++pos_;
      JsonArray array;
      if (!Take(']')) {
        do {
          // The element is added first and filled in place, so nested arrays and objects are never
          // copied.
          array.emplace_back();
          if (!Value(array.back())) return false;
        } while (Take(','));
        if (!Take(']')) return false;
      }
      value.data = std::move(array);
      return true;
    }
    if (c == '"') {
      std::string text;
      if (!String(text)) return false;
      value.data = std::move(text);
      return true;
    }
    // The comma expression assigns the value and returns true in one statement.
    if (Word("null")) return value.data = nullptr, true;
    if (Word("true")) return value.data = true, true;
    if (Word("false")) return value.data = false, true;
    // Anything else is read as a number with strtod, which stops at the first byte that cannot
    // continue one; no progress means a syntax error. c_str supplies the NUL terminator that
    // strtod needs.
    const char* begin = text_.c_str() + pos_;
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    if (end == begin) return false;
    pos_ += static_cast<std::size_t>(end - begin);
    value.data = number;
    return true;
  }

  const std::string& text_;
  std::size_t pos_ = 0;
};

// A private copy of quarneld, so the folder beside it holds exactly the provider a test
// wants (or none).
class SensorsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces XXXXXX in place and creates a uniquely named folder, so concurrent runs
    // never share one. The program is copied into it, so the folder beside the program holds only
    // what a test adds.
    std::string pattern = (fs::temp_directory_path() / "quarnel-sensors-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::copy_file(fs::path(QUARNEL_BIN_DIR) / "quarneld", folder_ / "quarneld");
  }
  void TearDown() override {
    std::error_code error;
    // Removal errors are ignored. The fake-provider variable is cleared so that it does not reach
    // the next test's child.
    fs::remove_all(folder_, error);
    unsetenv("QUARNEL_FAKE_PROVIDER_MACHINE");
  }

  // The built provider beside the program; false when it is not built.
  bool AddRealProvider() {
    const fs::path provider = fs::path(QUARNEL_BIN_DIR) / "libquarnelsensors.so";
    // When the provider is absent nothing is copied, and the calling tests skip.
    if (!fs::exists(provider)) return false;
    fs::copy_file(provider, folder_ / "libquarnelsensors.so");
    return true;
  }

  void AddFakeProvider() {
    // The fake is installed under the real provider's file name, so the program loads it as it
    // would load the built one. The variable picks the machine it reports.
    fs::copy_file(fs::path(FAKE_PROVIDER_DIR) / "libquarnel_fake_provider.so",
                  folder_ / "libquarnelsensors.so");
    setenv("QUARNEL_FAKE_PROVIDER_MACHINE", "desktop", 1);
  }

  std::string Run(const std::string& arguments, const std::string& root = kInventoryRoot) {
    // The variable is set in this process and inherited by the child that popen starts; each Run
    // overwrites it.
    setenv("QUARNEL_SENSOR_ROOT", root.c_str(), 1);
    // The command passes through the shell, so arguments may carry redirections, as the 2> in
    // SourcePinnedInTheSettingsFile does.
    const std::string command = (folder_ / "quarneld").string() + " " + arguments;
    // With pclose as the deleter, the pipe is closed and the child is waited for on every return
    // path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    if (pipe == nullptr) return out;
    char buffer[4096];
    // Reads only the child's stdout, until EOF; stderr is not captured here.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
      out.append(buffer, n);
    return out;
  }

  JsonObject RunJson(const std::string& root = kInventoryRoot) {
    const std::string out = Run("--sensors --json", root);
    JsonValue value;
    // This uses EXPECT rather than ASSERT because an ASSERT can only return from a void function.
    // On failure the output is printed and an empty object is returned, so the later checks fail
    // instead of crashing.
    EXPECT_TRUE(JsonReader(out).Parse(value)) << out;
    const auto* object = std::get_if<JsonObject>(&value.data);
    return object != nullptr ? *object : JsonObject{};
  }

  fs::path folder_;
};

// Keys whose value is a number or null. kValueKeys below is the same list without deviceCount, and
// each of its keys must also have an entry under sources.
const char* const kNumberKeys[] = {"cpuTemperature", "gpuTemperature", "cpuFan",     "gpuFan",
                                   "cpuClock",       "gpuClock",       "cpuLoad",    "gpuLoad",
                                   "cpuPower",       "gpuPower",       "deviceCount"};
const char* const kStringKeys[] = {"processorName",      "mainboardName",      "memoryText",
                                   "displayAdapterName", "networkAdapterName", "osVersionText"};
const char* const kListKeys[] = {"diskNames", "soundDeviceNames", "displayAdapterNames", "notes"};
const char* const kValueKeys[] = {"cpuTemperature", "gpuTemperature", "cpuFan",  "gpuFan",
                                  "cpuClock",       "gpuClock",       "cpuLoad", "gpuLoad",
                                  "cpuPower",       "gpuPower"};

// -12345.0 marks a missing key or a value that is not a number; ExpectExactKeys compares against
// the same sentinel.
double Number(const JsonObject& object, const std::string& key) {
  const auto it = object.find(key);
  const double* number = it != object.end() ? std::get_if<double>(&it->second.data) : nullptr;
  return number != nullptr ? *number : -12345.0;
}

std::string Text(const JsonObject& object, const std::string& key) {
  const auto it = object.find(key);
  const std::string* text =
      it != object.end() ? std::get_if<std::string>(&it->second.data) : nullptr;
  return text != nullptr ? *text : "<missing>";
}

// A missing or non-array key gives the single element "<missing>", and non-string elements show as
// "<not a string>", so comparisons with expected lists fail visibly.
std::vector<std::string> Texts(const JsonObject& object, const std::string& key) {
  std::vector<std::string> texts;
  const auto it = object.find(key);
  const auto* array = it != object.end() ? std::get_if<JsonArray>(&it->second.data) : nullptr;
  if (array == nullptr) return {"<missing>"};
  for (const JsonValue& value : *array) {
    const auto* text = std::get_if<std::string>(&value.data);
    texts.push_back(text != nullptr ? *text : "<not a string>");
  }
  return texts;
}

// An absent key is not null, so a missing reading is left for ExpectExactKeys to catch.
bool IsNull(const JsonObject& object, const std::string& key) {
  const auto it = object.find(key);
  return it != object.end() && std::holds_alternative<std::nullptr_t>(it->second.data);
}

// sources: for each value, where it came from and the provider's notes on it.
const JsonObject* Source(const JsonObject& object, const std::string& key) {
  // Returns null when sources, or the entry for key, is absent or not an object. Tests dereference
  // the result only after ExpectExactKeys has asserted it exists.
  const auto sources = object.find("sources");
  const auto* all =
      sources != object.end() ? std::get_if<JsonObject>(&sources->second.data) : nullptr;
  if (all == nullptr) return nullptr;
  const auto one = all->find(key);
  return one != all->end() ? std::get_if<JsonObject>(&one->second.data) : nullptr;
}

void ExpectExactKeys(const JsonObject& object) {
  // Each present, correctly typed key adds one to expected. expected must then reach the full
  // count and equal object.size(), so both missing keys and extra keys fail.
  std::size_t expected = 0;
  for (const char* key : kValueKeys) {
    const JsonObject* source = Source(object, key);
    // This ASSERT leaves only this helper, not the test; the callers' later Source dereferences
    // rely on it passing.
    ASSERT_NE(source, nullptr) << key;
    EXPECT_NE(Text(*source, "from"), "<missing>") << key;
    EXPECT_NE(Texts(*source, "notes"), std::vector<std::string>{"<missing>"}) << key;
  }
  expected += 1;  // sources
  // A value no sensor gives is null.
  for (const char* key : kNumberKeys)
    expected += object.count(key) == 1 && (Number(object, key) != -12345.0 || IsNull(object, key));
  for (const char* key : kStringKeys)
    expected += object.count(key) == 1 && Text(object, key) != "<missing>";
  for (const char* key : kListKeys)
    expected +=
        object.count(key) == 1 && Texts(object, key) != std::vector<std::string>{"<missing>"};
  // With 11 number keys, 6 string keys, 4 list keys and sources, the full count is 22.
  EXPECT_EQ(expected, 1 + std::size(kNumberKeys) + std::size(kStringKeys) + std::size(kListKeys));
  EXPECT_EQ(object.size(), expected);
}

// These texts arrive with or without a provider, as the no-provider test shows, so they come from
// the program's own inventory.
void ExpectSystemTexts(const JsonObject& object) {
  EXPECT_EQ(Text(object, "networkAdapterName"), "Intel Corporation Ethernet Controller I225-V");
  // The JSON keeps the tab in this text, while the table in
  // TableShowsValuesWithUnitsAndTheInventory shows it as a space.
  EXPECT_EQ(Text(object, "osVersionText"), "Debian GNU/Linux\t12 (bookworm)");
  EXPECT_EQ(Texts(object, "soundDeviceNames"),
            (std::vector<std::string>{"HDA ATI HDMI at 0xfcb20000 irq 110",
                                      "HD-Audio Generic at 0xfcb00000 irq 112"}));
}

TEST_F(SensorsCommandTest, WithoutAProviderPrintsNoValuesAndTheInventoryItCan) {
  const JsonObject object = RunJson();
  ExpectExactKeys(object);
  for (const char* key : kValueKeys) EXPECT_TRUE(IsNull(object, key)) << key;
  // Without a provider the device count is -1, not a count of zero.
  EXPECT_EQ(Number(object, "deviceCount"), -1.0);
  for (const char* key : {"processorName", "mainboardName", "memoryText", "displayAdapterName"}) {
    EXPECT_EQ(Text(object, key), "") << key;
  }
  EXPECT_TRUE(Texts(object, "diskNames").empty());
  for (const char* key : kValueKeys) {
    // Source is dereferenced without a check, relying on ExpectExactKeys having asserted every
    // entry.
    EXPECT_EQ(Text(*Source(object, key), "from"), "none found (no sensor provider)") << key;
  }
  ExpectSystemTexts(object);
}

TEST_F(SensorsCommandTest, ProviderBesideTheProgramFillsEveryKeyEscaped) {
  AddFakeProvider();
  const JsonObject object = RunJson();
  ExpectExactKeys(object);
  const std::pair<const char*, double> numbers[] = {
      {"cpuTemperature", 45.5}, {"gpuTemperature", 50.25}, {"cpuFan", 900},   {"gpuFan", 1500},
      {"cpuClock", 3600},       {"gpuClock", 1800},        {"cpuLoad", 12.5}, {"gpuLoad", 30},
      {"cpuPower", 65.125},     {"gpuPower", 120},         {"deviceCount", 5}};
  for (const auto& [key, value] : numbers) EXPECT_EQ(Number(object, key), value) << key;
  EXPECT_EQ(Text(object, "processorName"), "AMD Ryzen 7 5800X 8-Core Processor");
  // A quote and a backslash from the provider must survive JSON escaping and come back unchanged
  // through the reader.
  EXPECT_EQ(Text(object, "mainboardName"), "ASUSTeK \"ROG\" B550\\F");
  EXPECT_EQ(Text(object, "displayAdapterName"), "Radeon\xE2\x84\xA2 RX 6700 XT");
  // The provider's stray byte arrives as U+FFFD, never as invalid UTF-8.
  EXPECT_EQ(Text(object, "memoryText"), "Kingston\xEF\xBF\xBD 16 GB DDR4");
  EXPECT_EQ(Texts(object, "diskNames"),
            (std::vector<std::string>{"Samsung SSD 980 PRO 1TB", "Disk\tTwo\x01"}));
  ExpectSystemTexts(object);
}

// The real provider on the AMD desktop fixture: the names the inventory shows are the ones
// the fixture's files hold.
TEST_F(SensorsCommandTest, RealProviderOnTheAmdDesktopFixture) {
  if (!AddRealProvider()) GTEST_SKIP() << "the sensor provider is not built";
  const std::string root = std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/machines/amd-desktop";
  const JsonObject object = RunJson(root);
  ExpectExactKeys(object);
  EXPECT_GE(Number(object, "deviceCount"), 1.0);
  EXPECT_GT(Number(object, "cpuTemperature"), 0.0);
  std::ifstream cpuinfo(root + "/proc/cpuinfo");
  std::string line;
  std::string modelName;
  // Takes the first line starting with "model name" (rfind at position 0 is a prefix test) and
  // keeps what follows ": ". For example, "model name\t: X" gives "X".
  while (modelName.empty() && std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) modelName = line.substr(line.find(": ") + 2);
  }
  ASSERT_FALSE(modelName.empty());
  EXPECT_EQ(Text(object, "processorName"), modelName);
  ExpectSystemTexts(object);
  // Where each value comes from, and why one is missing.
  const std::string hwmon = root + "/sys/devices/pci0000:00/0000:00:18.3/hwmon/hwmon1/";
  EXPECT_EQ(Text(*Source(object, "cpuTemperature"), "from"),
            "k10temp \"Tctl\" " + hwmon + "temp1_input");
  EXPECT_EQ(Texts(*Source(object, "cpuTemperature"), "notes"),
            std::vector<std::string>{"no Tdie; Tctl is shown (it may carry a fan-curve offset)"});
  EXPECT_EQ(Text(*Source(object, "cpuPower"), "from"), "none found");
  EXPECT_EQ(Texts(*Source(object, "cpuPower"), "notes"),
            std::vector<std::string>{"no RAPL package-0 powercap zone"});
  EXPECT_TRUE(IsNull(object, "cpuPower"));
}

// A board with nothing but a processor: no fan, no GPU, no power counter. Those values are
// null and "--", never a 0 (or 32 °F) that reads as a measurement.
TEST_F(SensorsCommandTest, ValuesNoSensorGivesAreNullAndDashes) {
  if (!AddRealProvider()) GTEST_SKIP() << "the sensor provider is not built";
  const std::string root = std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/machines/arm-board";
  const JsonObject object = RunJson(root);
  ExpectExactKeys(object);
  EXPECT_GT(Number(object, "cpuTemperature"), 0.0);
  EXPECT_GT(Number(object, "cpuClock"), 0.0);
  for (const char* key :
       {"cpuFan", "cpuPower", "gpuTemperature", "gpuFan", "gpuClock", "gpuLoad", "gpuPower"}) {
    EXPECT_TRUE(IsNull(object, key)) << key;
  }
  // The same root without --json gives the text table, where a missing value prints as "--" with
  // its from line.
  const std::string out = Run("--sensors", root);
  for (const char* line : {"CPU fan:          --\n  from: none found\n",
                           "GPU temperature:  --\n  from: none found\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
  }
  // A null temperature printed as a number would show as "+0.0", so that text must not appear
  // anywhere.
  EXPECT_EQ(out.find("+0.0"), std::string::npos) << out;
}

// A hybrid laptop: the provider prefers the discrete GPU's readings while it is awake, but
// the adapter named first is the integrated one that drives the screen, as lspci names it.
TEST_F(SensorsCommandTest, AdaptersAreNamedAsLspciNamesThemScreenFirst) {
  if (!AddRealProvider()) GTEST_SKIP() << "the sensor provider is not built";
  const std::string root =
      std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/machines/intel-laptop";
  const JsonObject object = RunJson(root);
  ExpectExactKeys(object);
  const std::vector<std::string> adapters = {
      "Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics]",
      "NVIDIA Corporation GA107M [GeForce RTX 2050]"};
  // Order matters: the list and the single name both put the same adapter first.
  EXPECT_EQ(Texts(object, "displayAdapterNames"), adapters);
  EXPECT_EQ(Text(object, "displayAdapterName"), adapters.front());
  const std::string out = Run("--sensors", root);
  EXPECT_NE(
      out.find("Display adapter:  " + adapters[0] + "\nDisplay adapter:  " + adapters[1] + "\n"),
      std::string::npos)
      << out;
}

// The user's pick in Setting.ini's [QUARNEL LINUX] section replaces the automatic one; a
// pick that names nothing leaves it, with one warning.
TEST_F(SensorsCommandTest, SourcePinnedInTheSettingsFile) {
  if (!AddRealProvider()) GTEST_SKIP() << "the sensor provider is not built";
  const std::string root = std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/machines/amd-desktop";
  // The temporary ofstream is flushed and closed at the end of this statement, before Run starts
  // the program. The temperature pin names an existing label and is used. The fan pin names
  // nothing, so the automatic fan stays and exactly one warning is expected.
  std::ofstream(folder_ / "Setting.ini") << "[QUARNEL]\nTEMP=1\n[QUARNEL LINUX]\n"
                                            "CPU_TEMP_SOURCE=k10temp/Tccd1\n"
                                            "CPU_FAN_SOURCE=nct6798/fan9\n";
  setenv("QUARNEL_SENSOR_ROOT", root.c_str(), 1);
  // 2> sends the child's stderr to a file, since Run captures only stdout.
  const std::string out =
      Run("--sensors --config-dir " + folder_.string() + " 2>" + (folder_ / "err").string(), root);
  EXPECT_NE(out.find("CPU temperature:  +43.0 °C\n  from: k10temp \"Tccd1\" "), std::string::npos)
      << out;
  EXPECT_NE(out.find("CPU fan:          1205 RPM\n  from: nct6798 fan2 "), std::string::npos)
      << out;
  std::ifstream err(folder_ / "err");
  // The extra parentheses stop the declaration from parsing as a function; the iterator pair reads
  // the whole file.
  const std::string warnings((std::istreambuf_iterator<char>(err)), {});
  EXPECT_EQ(
      warnings,
      "quarneld: sensors: CPU fan: CPU_FAN_SOURCE=nct6798/fan9: no such source; the automatic "
      "choice stays\n");
}

TEST_F(SensorsCommandTest, TableShowsValuesWithUnitsAndTheInventory) {
  AddFakeProvider();
  const std::string out = Run("--sensors");
  // The fake provider's numbers show the rounding: 50.25 prints with one decimal as +50.2, 65.125
  // with two decimals as 65.12, and 12.5 keeps its one decimal.
  for (const char* line :
       {"CPU temperature:  +45.5 °C\n", "GPU temperature:  +50.2 °C\n",
        "CPU fan:          900 RPM\n", "GPU clock:        1800 MHz\n", "CPU load:         12.5 %\n",
        "CPU power:        65.12 W\n", "Memory:           Kingston\xEF\xBF\xBD 16 GB DDR4\n",
        "Disk:             Samsung SSD 980 PRO 1TB\n",
        "Operating system: Debian GNU/Linux 12 (bookworm)\n",
        "CPU power:        65.12 W\n  from: the provider does not say\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
  }
}

}  // namespace
