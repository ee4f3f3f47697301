// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' UTF-16 texts as the UTF-8 the rest of Quarnel uses, and the registry's strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarnel::windows {

// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);

// An environment variable of the process, nothing when unset or empty.
std::optional<std::wstring> EnvironmentText(const wchar_t* name);

// A REG_SZ value under HKEY_LOCAL_MACHINE, trimmed; nothing when absent or empty.
std::optional<std::string> MachineRegistryText(const wchar_t* key, const wchar_t* value);
// A REG_DWORD value under HKEY_LOCAL_MACHINE.
std::optional<unsigned long> MachineRegistryNumber(const wchar_t* key, const wchar_t* value);

}  // namespace quarnel::windows
