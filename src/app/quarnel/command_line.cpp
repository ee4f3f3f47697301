// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

namespace quarnel {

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

std::string UnappliedOptionsNotice(const TrayCommandLine& line) {
  std::string options;
  const auto add = [&options](const std::string& option, const std::string& value) {
    options += (options.empty() ? "" : ", ") + option + " " + value;
  };
  for (const std::string& port : line.ports) add("--port", port);
  if (!line.configDir.empty()) add("--config-dir", line.configDir.string());
  if (options.empty()) return {};
  return "quarnel: already running; its window was brought forward, but these options apply "
         "only when it starts and were not used: " +
         options + " (quit the running quarnel and start it again with them)\n";
}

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
    if (arg != "--port" && arg != "--config-dir" && arg != "--render") {
      line.error = "unknown argument: " + arg;
      return line;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      line.error = arg + " needs a value";
      return line;
    }
    const std::string& value = args[++i];
    if (arg == "--port") {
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
