// SPDX-License-Identifier: GPL-3.0-or-later
// Libraries loaded at run time, never linked: the sensor provider. dlopen on Linux,
// LoadLibraryW on Windows.
#pragma once

#include <string>

namespace quarnel {

// Loads the library at `path` (UTF-8; a full path, so no search path is ever asked) with
// its own symbols kept to itself. Null, with `problem` saying why, when it cannot be loaded.
void* OpenLibrary(const std::string& path, std::string& problem);

// The address of the exported function `name`; null when the library has none.
void* LibraryFunction(void* library, const char* name);

void CloseLibrary(void* library);

}  // namespace quarnel
