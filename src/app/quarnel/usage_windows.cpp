// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

namespace quarnel {

// The Windows definition of the same constant. Because both usage files define kTrayUsage, only
// one of them can be linked into a program. Ports are given as COM names, and Setting.ini falls
// back to the executable's folder or %APPDATA%\Quarnel. The closing paragraph tells the user which
// sensor readers must run for processor temperature and fan speeds, and that the web server is
// expected on port 8085.
const char kTrayUsage[] =
    "Usage: quarnel [--port COMn]... [--config-dir DIR]\n"
    "  or:  quarnel --render DIR [--config-dir DIR]\n"
    "The tray application: shows the sensor values and streams them to the display.\n"
    "\n"
    "Options:\n"
    "  --port COMn       also probe this COM port, as COM5 (repeatable; retried every\n"
    "                    second for a minute after it went, then every 5 s)\n"
    "  --config-dir DIR  keep Setting.ini in DIR instead of quarnel.exe's folder\n"
    "                    (or %APPDATA%\\Quarnel where files cannot be made there)\n"
    "  --render DIR      write main-monitor.png, main-info.png, main-display.png,\n"
    "                    settings-popup.png and version.png into DIR without\n"
    "                    showing anything, then exit\n"
    "  --help            show this text\n"
    "  --version         show the release\n"
    "\n"
    "Windows gives no processor temperature or fan speeds without a driver: run HWiNFO\n"
    "with \"Shared Memory Support\" on, or LibreHardwareMonitor with its web server on\n"
    "(port 8085), and Quarnel reads them.\n";

}  // namespace quarnel
