// SPDX-License-Identifier: GPL-3.0-or-later
// The one way quarneld's commands read their options: each command lists what it takes,
// and every command answers a missing value or an unknown option the same way.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::daemon {

using Args = std::vector<std::string_view>;

struct Option {
  std::string_view name;       // "--port"
  std::string_view shortName;  // "-v", or empty
  bool takesValue = false;     // the next argument is the option's value
  // Takes the value (empty for a flag); returns a complaint when the value is not usable.
  std::function<std::optional<std::string>(std::string_view value)> apply;
};

// Applies `args` in order; the first problem as one line for the user (without the program
// name), or nothing when every argument was understood.
std::optional<std::string> ParseOptions(const Args& args, std::span<const Option> options);

// The same, printing the problem as "quarneld: ..." on standard error. False on a problem;
// the command then ends with status 2.
bool ParseOptionsOrComplain(const Args& args, std::span<const Option> options);

// An option that only names the command ("--sensors"): accepted and ignored.
Option CommandFlag(std::string_view name);

}  // namespace quarnel::daemon
