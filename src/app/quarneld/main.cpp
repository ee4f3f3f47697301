// SPDX-License-Identifier: GPL-3.0-or-later
// quarneld: Quarnel's streaming engine without a window, and its command-line tools.
#include <cstdio>
#include <string_view>

#include "program_signals.h"
#include "program_version.h"
#include "quarneld/commands.h"
#include "quarneld/usage.h"

namespace quarnel::daemon {

int PrintUsage(const Args& /*args*/) {
  std::fputs(kDaemonUsage, stdout);
  return 0;
}

}  // namespace quarnel::daemon

int main(int argc, char** argv) {
  using namespace quarnel::daemon;
  // Messages reach a log file as they happen: Windows' C runtime buffers a redirected
  // standard error, and a program ended by force would lose what it said last.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  Args args(argv + 1, argv + argc);
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") return PrintUsage(args);
    if (arg == "--version") return quarnel::PrintProgramVersion("quarneld");
  }
  for (std::string_view arg : args) {
    if (arg != "--list-ports" && arg != "--sensors") continue;
    // The one-shot tools have no loop to receive signals: Ctrl+C ends them the usual way.
    quarnel::UnblockProgramSignals();
    return arg == "--list-ports" ? ListPorts(args) : Sensors(args);
  }
  return Stream(args);
}
