// SPDX-License-Identifier: GPL-3.0-or-later
// Where the sensor provider library is looked for.
#pragma once

#include <string>

namespace quarnel {

// libquarnelsensors.so, quarnelsensors.dll: the build names it for the platform.
inline constexpr const char* kProviderFileName = QUARNEL_PROVIDER_FILE_NAME;

// The folder of the running executable (from /proc/self/exe; GetModuleFileNameW on
// Windows), in UTF-8 and ending in '/'; empty when it cannot be read.
std::string ExecutableFolder();

// The installed provider's folder (<libdir>/quarnel/), ending in '/'. On Windows the
// program's own folder: everything is installed beside the program there.
std::string ProviderInstallFolder();

}  // namespace quarnel
