// SPDX-License-Identifier: GPL-3.0-or-later
// The user's sensor choices in Setting.ini's own section [QUARNEL LINUX]: the GPU to show
// (GPU=0000:03:00.0) and a source per value (CPU_TEMP_SOURCE=k10temp/Tccd1), handed to the
// provider as it creates its handle.
#pragma once

#include <filesystem>
#include <string>

namespace quarnel {

// "KEY=VALUE" lines of the keys set in the section, in the provider's settings form; empty
// when the file or the section is missing.
std::string ReadSensorSettings(const std::filesystem::path& iniPath);

}  // namespace quarnel
