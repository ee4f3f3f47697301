// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of the tray application.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarnel {

struct TrayCommandLine {
  std::vector<std::string> ports;                     // --port PATH, repeatable
  std::filesystem::path configDir;                    // --config-dir DIR
  std::optional<std::filesystem::path> renderFolder;  // --render DIR
  bool help = false;
  bool version = false;
  std::string error;  // not empty when the line cannot be used
};

// `args` without the program name.
TrayCommandLine ParseTrayCommandLine(const std::vector<std::string>& args);

// What a second start tells the user when its line had options that only a starting
// program takes (the running one keeps its own ports and settings folder): one line naming
// them, ending in '\n'; empty when there were none.
std::string UnappliedOptionsNotice(const TrayCommandLine& line);

// --help: each platform's own (ports, settings folder); the Linux text is also the manual page.
extern const char kTrayUsage[];

}  // namespace quarnel
