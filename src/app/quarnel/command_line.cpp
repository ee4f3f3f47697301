// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

namespace quarnel {

// Ports first, then the settings folder, joined by ", ": ports A and B with folder cfg give
// "--port A, --port B, --config-dir cfg"; --render is not listed.
std::string UnappliedOptionsNotice(const TrayCommandLine& line) {
  std::string options;
  const auto add = [&options](const std::string& option, const std::string& value) {
    options += (options.empty() ? "" : ", ") + option + " " + value;
  };
  for (const std::string& port : line.ports) add("--port", port);
  if (!line.configDir.empty()) add("--config-dir", line.configDir.string());
  // Empty, so the caller's fputs prints nothing when every option was usable.
  if (options.empty()) return {};
  return "quarnel: already running; its window was brought forward, but these options apply "
         "only when it starts and were not used: " +
         options + " (quit the running quarnel and start it again with them)\n";
}

// The first bad argument stops parsing with error set; fields parsed before it stay filled, and
// the caller acts on error before anything else.
TrayCommandLine ParseTrayCommandLine(const std::vector<std::string>& args) {
  TrayCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
      continue;
    }
    if (arg == "--version") {
      line.version = true;
      continue;
    }
    // Anything still left here is one of the three options that take a value.
    if (arg != "--port" && arg != "--config-dir" && arg != "--render") {
      line.error = "unknown argument: " + arg;
      return line;
    }
    // Both a missing value (["--port"]) and an empty one (["--port", ""]) give "--port needs a
    // value"; a value beginning with "--" is accepted as it stands.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      line.error = arg + " needs a value";
      return line;
    }
    // The value is consumed here, so the loop's own ++i moves past it.
    const std::string& value = args[++i];
    if (arg == "--port") {
      // Ports add up in order; a repeated --config-dir or --render keeps the last value.
      line.ports.push_back(value);
    } else if (arg == "--config-dir") {
      line.configDir = value;
    } else {
      line.renderFolder = std::filesystem::path(value);
    }
  }
  return line;
}

}  // namespace quarnel
