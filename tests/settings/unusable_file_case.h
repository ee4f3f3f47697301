// SPDX-License-Identifier: GPL-3.0-or-later
// What can stand where Setting.ini belongs differs by platform; the test that tries each
// has a part from each platform.
#pragma once

#include <filesystem>
#include <vector>

namespace quarnel {

struct UnusableFileCase {
  const char* label;
  void (*make)(const std::filesystem::path&);
  const char* reason;  // as the problem names it
};

// This platform's rows.
std::vector<UnusableFileCase> PlatformUnusableFiles();

}  // namespace quarnel
