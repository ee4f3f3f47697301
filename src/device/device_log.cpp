#include "device/device_log.h"

#include <errno.h>

#include <cstdio>

namespace quarnel {

void LogToStandardError(const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

}  // namespace quarnel
