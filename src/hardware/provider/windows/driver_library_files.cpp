// SPDX-License-Identifier: GPL-3.0-or-later
#include "driver_library_files.h"

#include <windows.h>

#include "wide_text.h"

namespace quarnel::windows {

std::vector<std::filesystem::path> DriverLibraryFiles(const wchar_t* variable,
                                                      const wchar_t* file) {
  // When the variable is set, its path is the only candidate, so System32 is never offered as a
  // fallback.
  if (const auto named = EnvironmentText(variable)) return {*named};
  wchar_t system[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  // Zero means the call failed; MAX_PATH or more means the buffer was too small.
  if (length == 0 || length >= MAX_PATH) return {};
  return {std::filesystem::path(system) / file};
}

}  // namespace quarnel::windows
