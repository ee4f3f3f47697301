// quarneld: Quarnel's streaming engine without a window, and its command-line tools.
#include <cstdio>
#include <string_view>

#include "quarneld/commands.h"

namespace quarnel::daemon {

int PrintUsage(const Args& /*args*/) {
  std::puts(
      "Usage: quarneld [OPTIONS]\n"
      "  --list-ports [--port PATH]...   probe the serial ports and list what answered\n"
      "  --help                          show this text");
  return 0;
}

}  // namespace quarnel::daemon

int main(int argc, char** argv) {
  using namespace quarnel::daemon;
  Args args(argv + 1, argv + argc);
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") return PrintUsage(args);
  }
  return PrintUsage(args);
}
