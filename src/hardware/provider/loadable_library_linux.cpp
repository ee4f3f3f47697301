// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>

#include "loadable_library.h"

namespace quarnel::provider {

std::unique_ptr<LoadableLibrary> LoadableLibrary::Open(const std::filesystem::path& file) {
  // RTLD_NOW resolves every symbol at load, so a library with unmet dependencies fails here rather
  // than at a later call; RTLD_LOCAL keeps its symbols out of other libraries' lookups.
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  return std::unique_ptr<LoadableLibrary>(new LoadableLibrary(module));
}

// module_ is never null, as Open constructs only after dlopen succeeded.
LoadableLibrary::~LoadableLibrary() { ::dlclose(module_); }

void* LoadableLibrary::Symbol(const char* name) const { return ::dlsym(module_, name); }

}  // namespace quarnel::provider
