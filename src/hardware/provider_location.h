// SPDX-License-Identifier: GPL-3.0-or-later
// Where the sensor provider library is looked for.
#pragma once

#include <string>

namespace quarnel {

inline constexpr const char* kProviderFileName = "libquarnelsensors.so";

// The folder of the running executable (from /proc/self/exe), ending in '/'; empty when it
// cannot be read.
std::string ExecutableFolder();

// The installed provider's folder (<libdir>/quarnel/), ending in '/'.
std::string ProviderInstallFolder();

}  // namespace quarnel
