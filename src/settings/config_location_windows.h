// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the Windows settings location a test can aim at a folder of its own.
#pragma once

#include <filesystem>

namespace quarnel {

// Whether a new file can be made in `folder`: tried with a temporary file that removes
// itself, since permissions alone cannot tell a read-only medium, a folder that is a file,
// or rights granted to a group.
bool FolderTakesNewFiles(const std::filesystem::path& folder);

// The settings folder of a program at `executable`: its folder when it takes new files,
// else ConfigHome()/Quarnel.
std::filesystem::path SettingsFolderFor(const std::filesystem::path& executable);

}  // namespace quarnel
