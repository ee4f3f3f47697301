// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "loadable_library.h"

namespace quarnel::provider {

std::unique_ptr<LoadableLibrary> LoadableLibrary::Open(const std::filesystem::path& file) {
  // A missing vendor DLL is an ordinary answer here, never a dialog box.
  const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = ::LoadLibraryW(file.c_str());
  ::SetErrorMode(previous);
  if (module == nullptr) return nullptr;
  return std::unique_ptr<LoadableLibrary>(new LoadableLibrary(module));
}

LoadableLibrary::~LoadableLibrary() { ::FreeLibrary(static_cast<HMODULE>(module_)); }

void* LoadableLibrary::Symbol(const char* name) const {
  // GetProcAddress answers with a function pointer type; the caller casts it to the entry
  // point's own signature.
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module_), name));
}

}  // namespace quarnel::provider
