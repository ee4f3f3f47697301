// SPDX-License-Identifier: GPL-3.0-or-later
#include "hardware/text_file.h"

namespace quarnel {

std::string UnderRoot(const std::string& root, const std::string& absolutePath) {
  // An empty root counts as "/", and trailing slashes go, so "/srv/fix/" with "/etc/os-release"
  // gives "/srv/fix/etc/os-release".
  std::string path = root.empty() ? "/" : root;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // A root of "/" or "///" shrinks to "/" here and leaves the path unchanged.
  if (path == "/") return absolutePath;
  return path + absolutePath;
}

}  // namespace quarnel
