// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/provider_location.h"

#include <filesystem>
#include <system_error>

#ifndef QUARNEL_PROVIDER_DIR
#error "QUARNEL_PROVIDER_DIR must name the installed provider's folder"
#endif

namespace quarnel {

std::string ExecutableFolder() {
  std::error_code error;
  // Resolves /proc/self/exe, the link to the running executable; any error, or a path without a
  // parent, gives an empty folder.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return {};
  std::string folder = exe.parent_path().string();
  // A '/' is added unless the path already ends in one, as the root folder does.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ProviderInstallFolder() {
  // The build must define QUARNEL_PROVIDER_DIR; the slash lets callers append a file name
  // directly.
  std::string folder = QUARNEL_PROVIDER_DIR;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace quarnel
