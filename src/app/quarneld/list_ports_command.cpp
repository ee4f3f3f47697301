// quarneld --list-ports: one scan over every serial port, one line per port.
#include <cstdio>
#include <string>
#include <vector>

#include "device/serial_link.h"
#include "quarneld/commands.h"

namespace quarnel::daemon {

int ListPorts(const Args& args) {
  SerialLinkOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--port") continue;
    if (i + 1 >= args.size()) {
      std::fputs("quarneld: --port needs a path\n", stderr);
      return 2;
    }
    options.extraPorts.emplace_back(args[++i]);
  }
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
