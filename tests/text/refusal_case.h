// SPDX-License-Identifier: GPL-3.0-or-later
// What can stand where a file belongs differs by platform (FIFOs and /dev on Linux, device
// names on Windows); the table that tries them is one, with a part from each platform.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "text/bounded_file.h"

namespace quarnel::text {

struct RefusalCase {
  const char* label;
  // Makes the thing in a fresh folder and names the path to read.
  std::function<std::filesystem::path(const std::filesystem::path&)> make;
  ReadFailure failure;
  std::string message;
};

// This platform's rows of the table.
std::vector<RefusalCase> PlatformRefusalCases();

void WriteBytes(const std::filesystem::path& path, const std::string& contents);

}  // namespace quarnel::text
