// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/windows_file.h"

#include <cwctype>
#include <string>
#include <string_view>

namespace quarnel::text {
namespace {

bool SameLetters(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

bool IsReservedName(std::wstring_view name) {
  // The stem before the first dot, trailing blanks dropped ("nul .txt" is NUL too).
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  for (const wchar_t* reserved : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (SameLetters(name, reserved)) return true;
  }
  if (name.size() != 4) return false;
  const std::wstring_view family = name.substr(0, 3);
  const wchar_t digit = name[3];
  // Superscript one to three count as digits here, as the system counts them.
  const bool numbered = (digit >= L'1' && digit <= L'9') || digit == L'\u00b9' ||
                        digit == L'\u00b2' || digit == L'\u00b3';
  return numbered && (SameLetters(family, L"COM") || SameLetters(family, L"LPT"));
}

}  // namespace

bool NamesADevice(const std::filesystem::path& path) {
  std::wstring native = path.native();
  for (wchar_t& c : native) {
    if (c == L'/') c = L'\\';
  }
  if (native.starts_with(L"\\\\.\\")) return true;
  // "\\?\" passes the rest to the object manager as it stands: a drive or UNC path is a
  // file, anything else ("\\?\COM5", "\\?\GLOBALROOT\Device\...") a device.
  if (native.starts_with(L"\\\\?\\")) {
    const std::wstring_view rest = std::wstring_view(native).substr(4);
    const bool drive = rest.size() >= 2 && rest[1] == L':' && std::iswalpha(rest[0]);
    if (!drive && !SameLetters(rest.substr(0, 4), L"UNC\\")) return true;
  }
  return IsReservedName(path.filename().native());
}

}  // namespace quarnel::text
