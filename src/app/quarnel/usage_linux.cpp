// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

namespace quarnel {

// The usage text for Linux builds. Each line carries its own newline, and continuation lines are
// indented to the description column, so the block prints as it stands. Ports are named by device
// path here, and Setting.ini falls back to $XDG_CONFIG_HOME/quarnel.
const char kTrayUsage[] =
    "Usage: quarnel [--port PATH]... [--config-dir DIR]\n"
    "  or:  quarnel --render DIR [--config-dir DIR]\n"
    "The tray application: shows the sensor values and streams them to the display.\n"
    "\n"
    "Options:\n"
    "  --port PATH       also probe this serial port (repeatable; retried every second\n"
    "                    for a minute after it went, then every 5 s)\n"
    "  --config-dir DIR  keep Setting.ini in DIR instead of $XDG_CONFIG_HOME/quarnel\n"
    "  --render DIR      write main-monitor.png, main-info.png, main-display.png,\n"
    "                    settings-popup.png and version.png into DIR without\n"
    "                    showing anything, then exit\n"
    "  --help            show this text\n"
    "  --version         show the release\n";

}  // namespace quarnel
