// SPDX-License-Identifier: GPL-3.0-or-later
// quarneld --list-ports: one scan over the display's serial ports (every port with
// --probe-all-ports), one line per port, the ports left alone included with the reason.
#include <cstdio>
#include <string>
#include <vector>

#include "device/serial_link.h"
#include "quarneld/commands.h"

namespace quarnel::daemon {

int ListPorts(const Args& args) {
  SerialLinkOptions options;
  const Option known[] = {
      CommandFlag("--list-ports"),
      {"--probe-all-ports",
       {},
       false,
       [&](std::string_view) {
         options.probeAllPorts = true;
         return std::optional<std::string>();
       }},
      {"--port",
       {},
       true,
       [&](std::string_view path) {
         options.extraPorts.emplace_back(path);
         return std::optional<std::string>();
       }},
  };
  if (!ParseOptionsOrComplain(args, known)) return 2;
  CSerialLink link(std::move(options));
  link.Scan();
  const std::vector<PortScanResult> results = link.LastScanResults();
  for (const PortScanResult& result : results) {
    std::printf("%s %s\n", result.path.c_str(), DescribeScanResult(result).c_str());
  }
  if (results.empty()) std::puts("no serial ports");
  return 0;
}

}  // namespace quarnel::daemon
