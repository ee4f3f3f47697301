/*
 * Checks that the port name is cut out of a device's friendly name and that only some of those
 * names count as serial ports.
 */
#include "device/port_name.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(PortName, CutsThePortOutOfTheFriendlyName) {
  struct Case {
    const char* friendlyName;
    const char* portName;
    bool serial;
  };
  // A name with no parentheses comes back whole, and nested parentheses keep everything between
  // the first '(' and the last ')'. "LPT1" and lower-case "com3" are not serial port names.
  const Case cases[] = {
      {"USB Serial Device (COM12)", "COM12", true},
      {"Communications Port (COM1)", "COM1", true},
      {"Printer Port (LPT1)", "LPT1", false},
      {"COM4", "COM4", true},
      {"", "", false},
      {"Odd (name) (COM7))", "name) (COM7", false},
      {"lower case (com3)", "com3", false},
  };
  for (const Case& c : cases) {
    const std::string name = PortNameFromFriendlyName(c.friendlyName);
    EXPECT_EQ(name, c.portName) << c.friendlyName;
    EXPECT_EQ(IsSerialPortName(name), c.serial) << c.friendlyName;
  }
}

}  // namespace
}  // namespace quarnel
