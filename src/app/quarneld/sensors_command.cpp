// SPDX-License-Identifier: GPL-3.0-or-later
// quarneld --sensors [--json]: what the sensor provider and the inventory readers see.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "catalog/sensor_cycle.h"
#include "hardware/provider/sdk_abi.h"
#include "hardware/sensor_settings.h"
#include "hardware/system_info.h"
#include "quarneld/commands.h"
#include "settings/config_location.h"
#include "text/log.h"
#include "text/utf8_text.h"

namespace quarnel::daemon {
namespace {

// Rates (load, power from energy counters) need two samples some time apart.
constexpr auto kSampleGap = std::chrono::seconds(1);

// Where a value came from, or "none found"; and what the provider said about it.
struct ValueOrigin {
  // The provider's name for the source when it gives one; otherwise one of three fixed
  // explanations chosen in OriginOf.
  std::string from;
  // Notes the provider attached to this very field.
  std::vector<std::string> notes;
};

ValueOrigin OriginOf(const CSystemInfo& info, const SensorField& field) {
  ValueOrigin origin;
  origin.from = info.ValueSource(field);
  if (origin.from.empty()) {
    // The explanation is chosen in this order: no provider loaded; a value stored but no source
    // named; nothing stored. Example: with the provider loaded and nothing stored for the field,
    // the text is "none found".
    origin.from = !info.SdkLoaded()        ? "none found (no sensor provider)"
                  : info.StoredFrom(field) ? "the provider does not say"
                                           : "none found";
  }
  // A note belongs to the field only when its pointer is the address of this entry of
  // kSensorFields.
  for (const ProviderNote& note : info.ProviderNotes()) {
    if (note.field == &field) origin.notes.push_back(note.text);
  }
  return origin;
}

// Notes without a field concern the device as a whole; they are shown once, apart from the values.
std::vector<std::string> DeviceNotes(const CSystemInfo& info) {
  std::vector<std::string> notes;
  for (const ProviderNote& note : info.ProviderNotes()) {
    if (note.field == nullptr) notes.push_back(note.text);
  }
  return notes;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  // Quote, backslash and the control characters are escaped, so the text can sit inside a JSON
  // string.
  for (char c : text::ValidUtf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          // Only reached for 0 to 31, so the escape is six characters and fits the 8-byte buffer
          // with its NUL.
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// The shortest text that reads back as the same float; JSON has no NaN or infinity, so a
// provider that answers one shows as null.
void AppendJsonNumber(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[32];
  // to_chars without a format writes the shortest text that reads back as the same float.
  // Thirty-two bytes is more than that form needs, so result.ptr marks the end of what was
  // written.
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void AppendJsonStrings(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    AppendJsonString(out, texts[i]);
  }
  out += ']';
}

// Builds the object in a fixed key order: one member per sensor field, then sources, device notes,
// deviceCount, the inventory texts and the three name lists. Every member but the last is followed
// by a comma.
std::string Json(const CSystemInfo& info) {
  const SensorSnapshot& snapshot = info.snapshot();
  const HardwareInventory& inventory = info.inventory();
  std::string out = "{\n";
  for (const SensorField& field : kSensorFields) {
    out += "  \"";
    out += field.key;
    out += "\": ";
    // A value no sensor gives is null, never a 0 that reads as a measurement.
    if (info.StoredFrom(field)) {
      // field.value points to a float member of SensorSnapshot, so one loop reads every field.
      AppendJsonNumber(out, snapshot.*field.value);
    } else {
      out += "null";
    }
    out += ",\n";
  }
  out += "  \"sources\": {";
  for (const SensorField& field : kSensorFields) {
    const ValueOrigin origin = OriginOf(info, field);
    // The first entry is recognised by its address, so it is the only one written without a
    // leading comma.
    out += &field == kSensorFields ? "\n    \"" : ",\n    \"";
    out += field.key;
    out += "\": {\"from\": ";
    AppendJsonString(out, origin.from);
    out += ", \"notes\": ";
    AppendJsonStrings(out, origin.notes);
    out += "}";
  }
  out += "\n  },\n  \"notes\": ";
  AppendJsonStrings(out, DeviceNotes(info));
  out += ",\n";
  out += "  \"deviceCount\": " + std::to_string(info.deviceCount()) + ",\n";
  // Pointers into the inventory only drive the loop below; the strings are read in place.
  const std::pair<const char*, const std::string*> texts[] = {
      {"processorName", &inventory.processorName},
      {"mainboardName", &inventory.mainboardName},
      {"memoryText", &inventory.memoryText},
      {"displayAdapterName", &inventory.displayAdapterName},
      {"networkAdapterName", &inventory.networkAdapterName},
      {"osVersionText", &inventory.osVersionText},
  };
  for (const auto& [key, text] : texts) {
    out += "  \"";
    out += key;
    out += "\": ";
    AppendJsonString(out, *text);
    out += ",\n";
  }
  out += "  \"displayAdapterNames\": ";
  AppendJsonStrings(out, inventory.displayAdapterNames);
  out += ",\n  \"diskNames\": ";
  AppendJsonStrings(out, inventory.diskNames);
  out += ",\n  \"soundDeviceNames\": ";
  AppendJsonStrings(out, inventory.soundDeviceNames);
  out += "\n}\n";
  return out;
}

// Laid out like lm-sensors' `sensors`: a chip header, then "label: value unit" lines.
std::string Table(const CSystemInfo& info) {
  std::string out = "quarnel-sensors\n";
  // The adapter line says whether the provider loaded, and how many devices it reports if it did.
  out += info.SdkLoaded()
             ? "Adapter: sensor provider, devices: " + std::to_string(info.deviceCount()) + "\n"
             : std::string("Adapter: none (sensor provider not found)\n");
  char line[160];
  for (const SensorField& field : kSensorFields) {
    const float value = info.snapshot().*field.value;
    const std::string label = std::string(field.label) + ":";
    if (info.StoredFrom(field)) {
      // The label is padded to 17 columns. A signed field with value 3.456 and 1 decimal prints
      // "+3.5", while negative values carry their own minus sign.
      std::snprintf(line, sizeof line, "%-17s %s%.*f %s\n", label.c_str(),
                    field.signedValue && value >= 0.0f ? "+" : "", field.decimals,
                    static_cast<double>(value), field.unit);
    } else {
      // A field with no stored value shows "--" rather than whatever number the snapshot holds.
      std::snprintf(line, sizeof line, "%-17s --\n", label.c_str());
    }
    out += line;
    const ValueOrigin origin = OriginOf(info, field);
    out += "  from: " + text::ValidUtf8(origin.from) + "\n";
    for (const std::string& note : origin.notes) out += "  why: " + text::ValidUtf8(note) + "\n";
  }
  for (const std::string& note : DeviceNotes(info)) out += "note: " + text::ValidUtf8(note) + "\n";
  const HardwareInventory& inventory = info.inventory();
  // Tabs become spaces and the outer spaces are trimmed before the row is written.
  const auto row = [&out](const char* label, const std::string& text) {
    std::string shown = text::ValidUtf8(text);
    for (char& c : shown) {
      if (c == '\t') c = ' ';
    }
    // An os-release without NAME or VERSION leaves a lone separator.
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    while (!shown.empty() && shown.front() == ' ') shown.erase(0, 1);
    char head[32];
    // An empty text takes the "%s" format, so the label is printed without padding. The longest
    // label, "Operating system:", is 17 characters, well inside head.
    std::snprintf(head, sizeof head, shown.empty() ? "%s" : "%-17s ", label);
    out += head + shown + "\n";
  };
  out += "\nquarnel-inventory\n";
  row("Processor:", inventory.processorName);
  row("Mainboard:", inventory.mainboardName);
  row("Memory:", inventory.memoryText);
  for (const std::string& disk : inventory.diskNames) row("Disk:", disk);
  // Every graphics adapter, the one driving the screen first.
  if (inventory.displayAdapterNames.empty()) {
    // The single adapter name is used only when the list is empty, so the adapter that drives the
    // screen is not printed twice.
    row("Display adapter:", inventory.displayAdapterName);
  }
  for (const std::string& adapter : inventory.displayAdapterNames) row("Display adapter:", adapter);
  for (const std::string& sound : inventory.soundDeviceNames) row("Sound device:", sound);
  row("Network adapter:", inventory.networkAdapterName);
  row("Operating system:", inventory.osVersionText);
  return out;
}

}  // namespace

// Parses the options, reads the sensor choices from Setting.ini, loads the provider and the
// inventory, samples every class of kSensorCycle twice, then prints the table or the JSON. It
// returns 2 on bad options and 1 when standard output cannot be flushed.
int Sensors(const Args& args) {
  bool json = false;
  std::filesystem::path configDir;
  // flag makes an apply callback that sets the given bool. json and verbose outlive both the known
  // array and the parse, so the captured references stay valid.
  const auto flag = [](bool& set) {
    return [&set](std::string_view) {
      set = true;
      return std::optional<std::string>();
    };
  };
  bool verbose = false;
  const Option known[] = {
      CommandFlag("--sensors"),
      {"--json", {}, false, flag(json)},
      {"--verbose", "-v", false, flag(verbose)},
      {"--config-dir",
       {},
       true,
       [&](std::string_view folder) {
         configDir = folder;
         return std::optional<std::string>();
       }},
  };
  if (!ParseOptionsOrComplain(args, known)) return 2;
  EnableDebugLog(verbose);

  SystemInfoOptions options;
  // configDir is passed as given, and it is empty when --config-dir was not used.
  options.providerSettings = ReadSensorSettings(SettingsFilePath(configDir));
  // The environment variable named by sdk::kSensorRootVariable replaces the root only when it is
  // set and non-empty.
  if (const char* root = std::getenv(sdk::kSensorRootVariable);
      root != nullptr && root[0] != '\0') {
    options.root = root;
  }
  CSystemInfo info(options);
  info.LoadInstalledSdk();
  info.CollectInventory();
  // The first pass only gives the rates a starting point; the second pass, kSampleGap later, is
  // the one that is printed.
  for (SensorClass sensorClass : kSensorCycle) info.ReadSensors(sensorClass);
  std::this_thread::sleep_for(kSampleGap);
  for (SensorClass sensorClass : kSensorCycle) info.ReadSensors(sensorClass);

  const std::string out = json ? Json(info) : Table(info);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The output is written in one piece. A failed flush, such as a closed pipe or a full disk, ends
  // with status 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quarnel::daemon
