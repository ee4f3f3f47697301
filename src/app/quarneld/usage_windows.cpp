// SPDX-License-Identifier: GPL-3.0-or-later
#include "quarneld/usage.h"

namespace quarnel::daemon {

// The Options block describes the same parser as on Linux, so a flag added there belongs in both
// texts. Only the port names differ: a COM port name such as COM5 takes the place of a device
// path. The closing paragraph tells the user where each sensor value comes from on this platform.
// Processor temperature and fan speeds appear only while one of the two named monitoring programs
// runs with its sharing switched on. The backslash in %APPDATA%\\Quarnel is doubled for the C
// string, so the help prints a single one.
const char kDaemonUsage[] =
    "Usage: quarneld [--config-dir DIR] [--port COMn]... [--interval-ms N] [--verbose]\n"
    "Streams the sensor values to the display until Ctrl+C, closing the console or\n"
    "signing out; the display is switched off at the end and again while Windows sleeps.\n"
    "\n"
    "Options:\n"
    "  --config-dir DIR                the folder of Setting.ini (default: quarneld.exe's\n"
    "                                  folder when files can be made there, else\n"
    "                                  %APPDATA%\\Quarnel)\n"
    "  --port COMn                     also probe this COM port, as COM5 (retried every\n"
    "                                  second for a minute after it went, then every 5 s)\n"
    "  --probe-all-ports               probe every COM port, not only the display's\n"
    "                                  (also [QUARNEL LINUX] PROBE_ALL_PORTS=1)\n"
    "  --interval-ms N                 wait between cycles (default 1000)\n"
    "  --verbose                       one line per cycle: values and what was sent\n"
    "\n"
    "Tools:\n"
    "  --list-ports [--port COMn]...   probe the display's COM ports and list what\n"
    "                                  answered and what was left alone (takes\n"
    "                                  --probe-all-ports too)\n"
    "  --sensors [--json] [--verbose]  print the sensor values, where each comes from, and the\n"
    "                                  hardware inventory (--config-dir DIR: its Setting.ini)\n"
    "  --help                          show this text\n"
    "  --version                       show the release\n"
    "\n"
    "Sensors: processor load and clock, memory and GPU load come from Windows itself;\n"
    "the GPU's temperature, clock, fan and power from the graphics driver's library\n"
    "(NVIDIA NVML, AMD ADL, Intel IGCL). Windows gives no processor temperature or fan\n"
    "speeds without a driver: run HWiNFO with \"Shared Memory Support\" on, or\n"
    "LibreHardwareMonitor with its web server on (port 8085), and quarneld reads them.\n";

}  // namespace quarnel::daemon
