// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <filesystem>

#include "hardware/library_loader.h"
#include "text/windows_error.h"

namespace quarnel {

namespace {

std::string SystemMessage(DWORD error) {
  const std::string message = text::WindowsSystemMessage(error);
  // The code first: it is what a search for the problem finds, in any language.
  return "error " + std::to_string(error) + (message.empty() ? "" : ", " + message);
}

}  // namespace

void* OpenLibrary(const std::string& path, std::string& problem) {
  const std::filesystem::path file =
      std::filesystem::path(std::u8string(path.begin(), path.end())).make_preferred();
  // The libraries the provider itself needs (the C++ runtime) are looked for in its own
  // folder first, as they are shipped beside it; no dialog box for a missing one.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = GetLastError();
  SetErrorMode(oldMode);
  if (library == nullptr) problem = path + ": " + SystemMessage(error);
  return reinterpret_cast<void*>(library);
}

void* LibraryFunction(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace quarnel
