// SPDX-License-Identifier: GPL-3.0-or-later
// The display-model table against the one USB-id parser and against the shipped udev
// rules: a model added to the table without its rules (or the other way round) fails here.
#include "device/display_models.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace quarnel {
namespace {

TEST(ParseUsbIdHex, TakesOneToFourHexDigitsInEitherCase) {
  const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
      {"2e3c", 0x2E3C}, {"2E3C", 0x2E3C}, {"403", 0x0403}, {"0", 0},     {"ffff", 0xFFFF},
      {"", {}},         {"12345", {}},    {"xyz", {}},     {" 403", {}}, {"-1", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseUsbIdHex(text), expected) << text;
}

TEST(DisplayModels, IdsAreDistinctAndWrittenBothWays) {
  std::set<std::pair<int, int>> ids;
  for (const DisplayModel& model : kDisplayModels) {
    EXPECT_TRUE(ids.insert({model.vendorId, model.productId}).second) << model.name;
    EXPECT_EQ(FindDisplayModel(model.vendorId, model.productId), &model);
  }
  EXPECT_EQ(UsbIdText(0x2E3C, 0x5740), "2e3c:5740");
  EXPECT_EQ(InterfaceIdText(0x0403, 0x6001), "VID_0403&PID_6001");
  EXPECT_EQ(FindDisplayModel(0x0403, 0x6001), nullptr);
}

std::string ReadRules() {
  std::ifstream file(std::string(QUARNEL_SOURCE_DIR) + "/packaging/udev/70-quarnel.rules");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Hex4(std::uint16_t id) { return UsbIdText(id, 0).substr(0, 4); }

// The line for `subsystem` and the model's ids (ATTR for the USB device, ATTRS for a node
// below it), active (uaccess) or in the commented plugdev variant.
bool HasRule(const std::string& rules, const DisplayModel& model, const std::string& subsystem,
             bool plugdev) {
  const std::string attr = subsystem == "usb" ? "ATTR" : "ATTRS";
  std::string line = (plugdev ? "\n#" : "\n") + std::string("SUBSYSTEM==\"") + subsystem +
                     "\",[^\n]*" + attr + "\\{idVendor\\}==\"" + Hex4(model.vendorId) + "\", " +
                     attr + "\\{idProduct\\}==\"" + Hex4(model.productId) + "\"[^\n]*";
  if (model.protocol == DisplayProtocol::kSerialFrames) {
    // ModemManager must keep away from the serial display and its port.
    if (!plugdev) line += "ENV\\{ID_MM_DEVICE_IGNORE\\}=\"1\"[^\n]*";
  }
  line += plugdev ? "GROUP=\"plugdev\", MODE=\"0660\"\n" : "TAG\\+=\"uaccess\"\n";
  return std::regex_search(rules, std::regex(line));
}

TEST(DisplayModels, UdevRulesGrantEveryModelAndNothingElse) {
  const std::string rules = ReadRules();
  ASSERT_FALSE(rules.empty());
  for (const DisplayModel& model : kDisplayModels) {
    const std::string node = model.protocol == DisplayProtocol::kSerialFrames ? "tty" : "hidraw";
    for (const bool plugdev : {false, true}) {
      SCOPED_TRACE(std::string(model.name) + (plugdev ? " (plugdev)" : " (uaccess)"));
      EXPECT_TRUE(HasRule(rules, model, "usb", plugdev));
      EXPECT_TRUE(HasRule(rules, model, node, plugdev));
    }
  }
  // Every id pair the rules name is a model's.
  const std::regex pair("idVendor\\}==\"([0-9a-f]{4})\", ATTRS?\\{idProduct\\}==\"([0-9a-f]{4})\"");
  std::size_t named = 0;
  for (auto it = std::sregex_iterator(rules.begin(), rules.end(), pair);
       it != std::sregex_iterator(); ++it, ++named) {
    const auto vendor = ParseUsbIdHex((*it)[1].str());
    const auto product = ParseUsbIdHex((*it)[2].str());
    ASSERT_TRUE(vendor && product);
    EXPECT_NE(FindDisplayModel(*vendor, *product), nullptr) << it->str();
  }
  EXPECT_EQ(named, 4 * std::size(kDisplayModels));
  // No rule (active or to uncomment) opens a display to every user.
  EXPECT_FALSE(std::regex_search(rules, std::regex("\n#?SUBSYSTEM[^\n]*MODE=\"0666\"")));
}

}  // namespace
}  // namespace quarnel
