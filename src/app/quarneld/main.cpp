// SPDX-License-Identifier: GPL-3.0-or-later
// quarneld: Quarnel's streaming engine without a window, and its command-line tools.
#include <cstdio>
#include <string_view>

#include "program_signals.h"
#include "program_version.h"
#include "quarneld/commands.h"

namespace quarnel::daemon {

int PrintUsage(const Args& /*args*/) {
  std::puts(
      "Usage: quarneld [--config-dir DIR] [--port PATH]... [--interval-ms N] [--verbose]\n"
      "Streams the sensor values to the display until interrupted (SIGHUP reads the\n"
      "settings and looks for the display and the sensors again).\n"
      "\n"
      "Options:\n"
      "  --config-dir DIR                the folder of Setting.ini\n"
      "                                  (default $XDG_CONFIG_HOME/quarnel)\n"
      "  --port PATH                     also probe this serial port (retried every second\n"
      "                                  for a minute after it went, then every 5 s)\n"
      "  --probe-all-ports               probe every serial port, not only the display's\n"
      "                                  (also [QUARNEL LINUX] PROBE_ALL_PORTS=1)\n"
      "  --interval-ms N                 wait between cycles (default 1000)\n"
      "  --verbose                       one line per cycle: values and what was sent\n"
      "\n"
      "Tools:\n"
      "  --list-ports [--port PATH]...   probe the display's serial ports and list what\n"
      "                                  answered and what was left alone (takes\n"
      "                                  --probe-all-ports too)\n"
      "  --sensors [--json] [--verbose]  print the sensor values, where each comes from, and the\n"
      "                                  hardware inventory (--config-dir DIR: its Setting.ini)\n"
      "  --help                          show this text\n"
      "  --version                       show the release");
  return 0;
}

}  // namespace quarnel::daemon

int main(int argc, char** argv) {
  using namespace quarnel::daemon;
  // Messages reach a log file as they happen: Windows' C runtime buffers a redirected
  // standard error, and a program ended by force would lose what it said last.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  Args args(argv + 1, argv + argc);
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") return PrintUsage(args);
    if (arg == "--version") return quarnel::PrintProgramVersion("quarneld");
  }
  for (std::string_view arg : args) {
    if (arg != "--list-ports" && arg != "--sensors") continue;
    // The one-shot tools have no loop to receive signals: Ctrl+C ends them the usual way.
    quarnel::UnblockProgramSignals();
    return arg == "--list-ports" ? ListPorts(args) : Sensors(args);
  }
  return Stream(args);
}
