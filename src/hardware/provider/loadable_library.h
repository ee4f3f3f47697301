// SPDX-License-Identifier: GPL-3.0-or-later
// A vendor library loaded at run time (NVIDIA's, AMD's), so the provider links nothing of
// theirs and a machine without it carries on. One implementation per platform.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace quarnel::provider {

class LoadableLibrary {
 public:
  // The library file, by path or by the name the system's loader searches for; nothing
  // when it is not there or cannot be loaded.
  static std::unique_ptr<LoadableLibrary> Open(const std::filesystem::path& file);
  // The first of `files` that loads, tried in order; nothing when none does.
  static std::unique_ptr<LoadableLibrary> OpenFirst(
      const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) {
      if (auto module = Open(file)) return module;
    }
    return nullptr;
  }
  ~LoadableLibrary();
  LoadableLibrary(const LoadableLibrary&) = delete;
  LoadableLibrary& operator=(const LoadableLibrary&) = delete;

  // The address of an exported entry point, null when the library lacks it.
  void* Symbol(const char* name) const;

 private:
  explicit LoadableLibrary(void* module) : module_(module) {}
  void* module_;
};

// Casts an export to the entry point's own type, as the library's header declares it.
template <typename Fn>
void FetchSymbol(const LoadableLibrary& library, const char* name, Fn& target) {
  target = reinterpret_cast<Fn>(library.Symbol(name));
}

}  // namespace quarnel::provider
