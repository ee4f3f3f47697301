// SPDX-License-Identifier: GPL-3.0-or-later
// Where a graphics driver puts the library the provider asks for its readings.
#pragma once

#include <filesystem>
#include <vector>

namespace quarnel::windows {

// The file named by the environment variable alone when it is set (tests point it at a fake
// library they build); else the file in System32, asked for by full path so that no copy in
// the program's folder or the current folder is taken instead.
std::vector<std::filesystem::path> DriverLibraryFiles(const wchar_t* variable, const wchar_t* file);

}  // namespace quarnel::windows
