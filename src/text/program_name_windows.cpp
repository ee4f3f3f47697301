// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/program_name.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quarnel::text {
namespace {

std::string ModuleStem() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return "quarnel";
    // A length equal to the buffer size means the path was cut, so the buffer doubles (260, 520,
    // ...) and the call is repeated.
    if (length < buffer.size()) {
      const std::u8string stem =
          std::filesystem::path(std::wstring(buffer.data(), length)).stem().u8string();
      return std::string(stem.begin(), stem.end());
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string_view ProgramName() {
  // Computed once, on the first call; the static string keeps the returned view valid for the
  // whole run.
  static const std::string name = ModuleStem();
  return name;
}

}  // namespace quarnel::text
