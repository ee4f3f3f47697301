// SPDX-License-Identifier: GPL-3.0-or-later
// Where the inventory readers find system files, and how much of one they accept.
#pragma once

#include <cstddef>
#include <string>

namespace quarnel {

// Enough for any sysfs, procfs, udev or os-release file the readers look at.
inline constexpr std::size_t kMaxSystemFileBytes = 1u << 20;

// root joined with an absolute path ("/" + "/etc/os-release" gives "/etc/os-release").
std::string UnderRoot(const std::string& root, const std::string& absolutePath);

}  // namespace quarnel
