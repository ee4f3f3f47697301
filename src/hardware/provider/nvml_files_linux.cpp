// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>

#include "nvml_library.h"

namespace quarnel::provider {

std::vector<std::filesystem::path> NvmlLibraryFiles() {
  if (const char* file = std::getenv("QUARNEL_NVML_LIBRARY"); file != nullptr && *file != '\0') {
    return {file};
  }
  // Found by the dynamic loader wherever the driver package put it.
  return {"libnvidia-ml.so.1"};
}

}  // namespace quarnel::provider
