// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/autostart.h"

#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

namespace quarnel {
namespace {

// `path` as one argument of a command line, quoted as CommandLineToArgvW and the C
// runtime read it back: in double quotes, with the backslashes before the closing quote
// doubled (a folder's trailing backslash would otherwise escape the quote). Nothing for a
// path that is not absolute or holds a quote or a control character, which no Windows
// file name does.
std::optional<std::wstring> QuoteArgument(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.empty() || !path.is_absolute()) return std::nullopt;
  for (const wchar_t c : text) {
    if (c == L'"' || c < 0x20) return std::nullopt;
  }
  std::wstring quoted = L"\"" + text;
  for (auto it = text.rbegin(); it != text.rend() && *it == L'\\'; ++it) quoted += L'\\';
  return quoted + L"\"";
}

// The command the Run value holds: the tray program, quoted (an unquoted path with blanks
// is ambiguous to the system, which may start "C:\Program.exe"), and a settings folder
// given on the command line, made absolute since the session starts it elsewhere.
std::optional<std::wstring> RunCommand(const std::filesystem::path& trayExecutable,
                                       const std::filesystem::path& configDir) {
  auto command = QuoteArgument(trayExecutable);
  if (!command) return std::nullopt;
  if (!configDir.empty()) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(configDir, ec);
    const auto folder = ec ? std::nullopt : QuoteArgument(absolute.lexically_normal());
    if (!folder) return std::nullopt;
    *command += L" --config-dir " + *folder;
  }
  return command;
}

}  // namespace

std::filesystem::path AutostartFolder() {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}

std::filesystem::path RunningExecutablePath() {
  // Grown until the path fits: a program deep in a long folder is found all the same.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path TrayExecutableBeside(const std::filesystem::path& runningExecutable) {
  return runningExecutable.parent_path() / "quarnel.exe";
}

AutoStart FirstStartAutoStart() {
  DWORD choice = 1;
  DWORD size = sizeof choice;
  const std::wstring key(kInstallerChoiceKey);
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"AutoStart", RRF_RT_REG_DWORD, nullptr,
                     &choice, &size) != ERROR_SUCCESS) {
    return AutoStart::kOn;
  }
  return choice == 0 ? AutoStart::kOff : AutoStart::kOn;
}

bool AutostartEntryExists(const std::filesystem::path& autostartFolder) {
  return ::RegGetValueW(HKEY_CURRENT_USER, autostartFolder.c_str(),
                        std::wstring(kAutostartValueName).c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
}

bool SetAutoStart(AutoStart value, const std::filesystem::path& trayExecutable,
                  const std::filesystem::path& autostartFolder,
                  const std::filesystem::path& configDir) {
  const std::wstring name(kAutostartValueName);
  if (value == AutoStart::kOn) {
    const auto command = RunCommand(trayExecutable, configDir);
    if (!command) return false;
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, autostartFolder.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const LSTATUS set = ::RegSetValueExW(
        key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command->c_str()),
        static_cast<DWORD>((command->size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    return set == ERROR_SUCCESS;
  }
  if (value == AutoStart::kOff) {
    HKEY key = nullptr;
    const LSTATUS opened =
        ::RegOpenKeyExW(HKEY_CURRENT_USER, autostartFolder.c_str(), 0, KEY_SET_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const LSTATUS deleted = ::RegDeleteValueW(key, name.c_str());
    ::RegCloseKey(key);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
  }
  return true;
}

}  // namespace quarnel
