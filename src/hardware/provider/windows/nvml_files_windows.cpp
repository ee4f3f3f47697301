// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "nvml_library.h"
#include "wide_text.h"

namespace quarnel::provider {

std::vector<std::filesystem::path> NvmlLibraryFiles() {
  if (const auto file = windows::EnvironmentText(L"QUARNEL_NVML_LIBRARY")) return {*file};
  std::vector<std::filesystem::path> files;
  // Current drivers install nvml.dll into System32; asked for there by full path, so no
  // copy in the program's folder or the current folder is taken instead.
  wchar_t system[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    files.push_back(std::filesystem::path(system) / L"nvml.dll");
  }
  // Drivers before the DCH packages kept it with nvidia-smi.
  for (const wchar_t* variable : {L"ProgramW6432", L"ProgramFiles"}) {
    if (const auto programs = windows::EnvironmentText(variable)) {
      files.push_back(std::filesystem::path(*programs) / L"NVIDIA Corporation" / L"NVSMI" /
                      L"nvml.dll");
    }
  }
  return files;
}

}  // namespace quarnel::provider
