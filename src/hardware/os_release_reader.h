// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's name and version from os-release.
#pragma once

#include <string>

namespace quarnel {

// NAME, a tab, VERSION from <root>/etc/os-release, or <root>/usr/lib/os-release when the
// first does not exist. A missing value reads as empty text, so with no file at all the
// result is a lone tab.
std::string ReadOsVersionText(const std::string& root = "/");

// The value of one key of os-release content, unquoted by the file's shell-like rules;
// empty when the key is absent.
std::string OsReleaseValue(const std::string& content, const std::string& key);

}  // namespace quarnel
