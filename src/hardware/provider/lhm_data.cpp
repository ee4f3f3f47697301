// SPDX-License-Identifier: GPL-3.0-or-later
#include "lhm_data.h"

#include <string>

#include "json_value.h"
#include "sdk_abi.h"

namespace quarnel::provider {
namespace {

// Passed by value down the tree, so a node changes only the copy its own subtree sees.
struct Context {
  HardwareKind kind = HardwareKind::kOther;
  std::string hardware;
  int sensorClass = 0;  // of the group the node hangs below
};

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string_view TextOf(const JsonValue& node, std::string_view member) {
  const JsonValue* value = node.Member(member);
  // A missing member and a member that is not a string both give an empty view.
  return value != nullptr ? std::string_view(value->Text()) : std::string_view();
}

// The group node's title or the sensor's "Type".
int ClassOfType(std::string_view type) {
  struct Name {
    const char* group;
    const char* type;
    int sensorClass;
  };
  // A group title and a sensor Type map to the same class; any other text gives 0, meaning no
  // class.
  static constexpr Name kNames[] = {
      {"Temperatures", "Temperature", sdk::kSensorTemperature},
      {"Fans", "Fan", sdk::kSensorFan},
      {"Powers", "Power", sdk::kSensorPower},
      {"Clocks", "Clock", sdk::kSensorClock},
      {"Load", "Load", sdk::kSensorUtilisation},
  };
  for (const Name& name : kNames) {
    if (type == name.group || type == name.type) return name.sensorClass;
  }
  return 0;
}

std::optional<HardwareKind> KindOfIcon(std::string_view icon) {
  if (EndsWith(icon, "/cpu.png")) return HardwareKind::kProcessor;
  if (EndsWith(icon, "/mainboard.png") || EndsWith(icon, "/chip.png")) {
    return HardwareKind::kMainboard;
  }
  // Only the file name at the end of the URL counts; an unknown icon gives nothing, so the node is
  // not taken for hardware.
  for (const char* gpu : {"/nvidia.png", "/ati.png", "/amd.png", "/intel.png", "/gpu.png"}) {
    if (EndsWith(icon, gpu)) return HardwareKind::kGpu;
  }
  return std::nullopt;
}

// "/amdcpu/0/temperature/2": the hardware's identifier names its kind.
std::optional<HardwareKind> KindOfSensorId(std::string_view id) {
  if (id.size() < 2 || id[0] != '/') return std::nullopt;
  // The hardware part lies between the first and second '/', or runs to the end when there is no
  // second one; "/amdcpu/0/temperature/2" gives "amdcpu", a processor.
  const std::string_view hardware = id.substr(1, id.find('/', 1) - 1);
  if (EndsWith(hardware, "cpu")) return HardwareKind::kProcessor;
  if (hardware == "lpc" || hardware == "mainboard" || hardware == "ec") {
    return HardwareKind::kMainboard;
  }
  if (hardware.rfind("gpu", 0) == 0 || EndsWith(hardware, "gpu")) return HardwareKind::kGpu;
  // A well-formed id of no known hardware is kOther, while a malformed or empty id gives nothing
  // and the context's kind is used.
  return HardwareKind::kOther;
}

void Walk(const JsonValue& node, Context context, std::vector<ProgramReading>& out, int depth) {
  // Non-objects are ignored, and depth past 32 stops the walk.
  if (node.type() != JsonValue::Type::kObject || depth > 32) return;
  const std::string_view text = TextOf(node, "Text");
  const std::string_view value = TextOf(node, "Value");
  const std::string_view sensorId = TextOf(node, "SensorId");
  const int typeClass = ClassOfType(TextOf(node, "Type"));
  const JsonValue* children = node.Member("Children");
  const bool leaf = children == nullptr || children->Elements().empty();
  // A reading needs a leaf with a Value and a class from its own Type or from its group; "45.3 °C"
  // below "Temperatures" becomes a temperature.
  if (leaf && !value.empty() && (typeClass != 0 || context.sensorClass != 0)) {
    ProgramReading reading;
    reading.kind = KindOfSensorId(sensorId).value_or(context.kind);
    reading.hardware = context.hardware;
    reading.sensorClass = typeClass != 0 ? typeClass : context.sensorClass;
    reading.label = std::string(text);
    const auto parsed = ParseProgramValue(value, reading.sensorClass);
    // A value that does not parse drops only this reading.
    if (!parsed) return;
    reading.value = *parsed;
    out.push_back(std::move(reading));
    return;
  }
  // A group sets the class for its subtree, a hardware node sets kind and name and clears the
  // class, and any other node below the root starts a fresh kOther context named by its text.
  if (const int groupClass = ClassOfType(text); groupClass != 0) {
    context.sensorClass = groupClass;
  } else if (const auto kind = KindOfIcon(TextOf(node, "ImageURL"))) {
    // A board's Super I/O chip sits below the board: the board names the hardware.
    if (!(*kind == HardwareKind::kMainboard && context.kind == HardwareKind::kMainboard)) {
      context.hardware = std::string(text);
    }
    context.kind = *kind;
    context.sensorClass = 0;
  } else if (depth > 0) {
    context = {HardwareKind::kOther, std::string(text), 0};
  }
  // A node with an empty Children array still recurses over nothing.
  if (children == nullptr) return;
  for (const JsonValue& child : children->Elements()) Walk(child, context, out, depth + 1);
}

}  // namespace

std::optional<std::vector<ProgramReading>> ParseLhmData(std::string_view json) {
  const auto document = ParseJson(json);
  // A tree with no sensors gives an empty list, which differs from the nothing returned for a
  // document of the wrong shape.
  if (!document || document->type() != JsonValue::Type::kObject ||
      document->Member("Children") == nullptr) {
    return std::nullopt;
  }
  std::vector<ProgramReading> readings;
  Walk(*document, {}, readings, 0);
  return readings;
}

}  // namespace quarnel::provider
