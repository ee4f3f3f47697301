// SPDX-License-Identifier: GPL-3.0-or-later
#include "quarneld/usage.h"

namespace quarnel::daemon {

// Each flag under Options is one that Stream's parser accepts. --port may be given more than once,
// and each one is added to the named ports. --interval-ms takes a whole number from 1 to 3600000
// and is 1000 when left out. The SIGHUP sentence describes the stream loop: a hang-up reads the
// settings again, rescans and looks for the sensors again, while SIGINT or SIGTERM ends it. A
// change to those options or signals needs this text changed with it.
const char kDaemonUsage[] =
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
    "  --version                       show the release\n";

}  // namespace quarnel::daemon
