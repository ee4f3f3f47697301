// SPDX-License-Identifier: GPL-3.0-or-later
#include "quarneld/option_parser.h"

#include <cstdio>

namespace quarnel::daemon {

// Walks args once. Every argument must be an option name or the value right after one, so a stray
// positional argument counts as unknown. The first problem, whether from the matching or from an
// apply callback, ends the walk, and later options are never applied.
std::optional<std::string> ParseOptions(const Args& args, std::span<const Option> options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const Option* match = nullptr;
    for (const Option& option : options) {
      if (arg == option.name || (!option.shortName.empty() && arg == option.shortName)) {
        match = &option;
        break;
      }
    }
    if (match == nullptr) return "unknown option " + std::string(arg) + " (see --help)";
    std::string_view value;
    if (match->takesValue) {
      if (i + 1 >= args.size()) return std::string(arg) + " needs a value";
      // The next argument becomes the value whatever it looks like: "--port --verbose" takes
      // "--verbose" as the port.
      value = args[++i];
    }
    if (auto problem = match->apply(value)) return problem;
  }
  return std::nullopt;
}

bool ParseOptionsOrComplain(const Args& args, std::span<const Option> options) {
  const std::optional<std::string> problem = ParseOptions(args, options);
  if (problem) std::fprintf(stderr, "quarneld: %s\n", problem->c_str());
  return !problem;
}

Option CommandFlag(std::string_view name) {
  // Listing the command's own flag lets ParseOptions accept it instead of reporting it as an
  // unknown option.
  return {name, {}, false, [](std::string_view) { return std::optional<std::string>(); }};
}

}  // namespace quarnel::daemon
