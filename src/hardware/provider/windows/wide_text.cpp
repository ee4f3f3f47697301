// SPDX-License-Identifier: GPL-3.0-or-later
#include "wide_text.h"

#include <windows.h>

#include <vector>

#include "text/trim.h"

namespace quarnel::windows {

// Converts in two passes: the first call with no output buffer gives the byte count, the second
// fills a string of exactly that size; empty input returns early because a zero length makes the
// call fail.
std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  // A failed conversion gives an empty string, never a partial one.
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

// Uses the same two-pass scheme in the other direction, counting UTF-16 units.
std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::optional<std::wstring> EnvironmentText(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  // With no buffer the size includes the terminating null, so 0 means unset and 1 means set but
  // empty.
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
  // The second call returns the length without the null; a length at or above size means the value
  // grew between the two calls, and it is treated as absent.
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

std::optional<std::string> MachineRegistryText(const wchar_t* key, const wchar_t* value) {
  DWORD bytes = 0;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      bytes == 0) {
    return std::nullopt;
  }
  // One extra wchar_t keeps the text terminated even if the value was stored without a null; for
  // example, 10 bytes give 6 characters and a 12-byte capacity.
  std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, buffer.data(),
                     &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The text is read up to its first null; a value of only spaces trims to empty and counts as
  // absent.
  const std::string text(text::Trim(Utf8FromWide(buffer.data())));
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<unsigned long> MachineRegistryNumber(const wchar_t* key, const wchar_t* value) {
  DWORD number = 0;
  DWORD bytes = sizeof number;
  // RRF_RT_REG_DWORD makes a value of any other type fail, which gives nothing.
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_DWORD, nullptr, &number, &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return number;
}

}  // namespace quarnel::windows
