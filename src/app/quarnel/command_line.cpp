#include "command_line.h"

namespace quarnel {

const char kTrayUsage[] =
    "usage: quarnel [--port PATH]... [--config-dir DIR]\n"
    "       quarnel --render DIR [--config-dir DIR]\n"
    "  --port PATH       also probe this serial port (repeatable; retried every 5 s)\n"
    "  --config-dir DIR  keep Setting.ini in DIR instead of $XDG_CONFIG_HOME/quarnel\n"
    "  --render DIR      write main-monitor.png, main-info.png, main-display.png,\n"
    "                    settings-popup.png and version.png into DIR without\n"
    "                    showing anything, then exit\n";

TrayCommandLine ParseTrayCommandLine(const std::vector<std::string>& args) {
  TrayCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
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
