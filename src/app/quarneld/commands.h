// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of quarneld. Each takes the arguments after the program name and returns
// the process exit status.
#pragma once

#include "quarneld/option_parser.h"

namespace quarnel::daemon {

int PrintUsage(const Args& args);
// --list-ports [--probe-all-ports] [--port PATH]...: probes the display's serial ports once
// and prints what answered and which ports were left alone.
int ListPorts(const Args& args);
// --sensors [--json] [--verbose] [--config-dir DIR]: loads the sensor provider with the
// choices of Setting.ini, samples twice 1 s apart and prints the ten sensor values with
// where each came from, and the hardware inventory (as one JSON object with --json).
int Sensors(const Args& args);
// [--config-dir DIR] [--port PATH]... [--probe-all-ports] [--interval-ms N] [--verbose]:
// streams to the display
// until SIGINT or SIGTERM; SIGHUP reads the settings, rescans the ports and looks for the
// sensors again.
int Stream(const Args& args);

}  // namespace quarnel::daemon
