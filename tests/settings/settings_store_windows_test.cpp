// SPDX-License-Identifier: GPL-3.0-or-later
// What Windows can put where Setting.ini belongs: a file another program keeps open.
#include <windows.h>

#include "unusable_file_case.h"

namespace quarnel {

std::vector<UnusableFileCase> PlatformUnusableFiles() {
  return {
      {"a file another program holds without sharing",
       [](const std::filesystem::path& p) {
         ::CloseHandle(::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
         // Held for the rest of the process, as an editor that keeps it open would.
         ::CreateFileW(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
       },
       "Permission denied"},
  };
}

}  // namespace quarnel
