// The commands of quarneld. Each takes the arguments after the program name and returns
// the process exit status.
#pragma once

#include <string_view>
#include <vector>

namespace quarnel::daemon {

using Args = std::vector<std::string_view>;

int PrintUsage(const Args& args);

}  // namespace quarnel::daemon
