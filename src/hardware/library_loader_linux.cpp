// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>

#include "hardware/library_loader.h"

namespace quarnel {

void* OpenLibrary(const std::string& path, std::string& problem) {
  // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at a later
  // call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    problem = why != nullptr ? why : path + ": cannot be loaded";
  }
  return library;
}

void* LibraryFunction(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

}  // namespace quarnel
