// SPDX-License-Identifier: GPL-3.0-or-later
#include "driver_library_files.h"
#include "nvml_library.h"
#include "wide_text.h"

namespace quarnel::provider {

std::vector<std::filesystem::path> NvmlLibraryFiles() {
  // Current drivers install nvml.dll into System32.
  std::vector<std::filesystem::path> files =
      windows::DriverLibraryFiles(L"QUARNEL_NVML_LIBRARY", L"nvml.dll");
  if (windows::EnvironmentText(L"QUARNEL_NVML_LIBRARY")) return files;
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
