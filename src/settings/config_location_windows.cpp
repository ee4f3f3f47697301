// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/config_location.h"

// The system header first: the others build on its definitions.
#include <windows.h>

#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "settings/app_settings.h"
#include "settings/autostart.h"
#include "settings/config_location_windows.h"
#include "settings/temporary_file.h"
#include "text/windows_file.h"

namespace quarnel {
namespace {

// Windows folders: ConfigHome and CacheHome ask the shell for the known folder, then read the
// environment variable, and give an empty path when both fail. SettingsFolder without an override
// uses the running program's folder when FolderTakesNewFiles can create a probe file there, else
// ConfigHome()/Quarnel. The probe is opened with CREATE_NEW and FILE_FLAG_DELETE_ON_CLOSE, so it
// vanishes when its handle closes.
std::filesystem::path KnownFolder(const KNOWNFOLDERID& id, const wchar_t* variable) {
  wchar_t* found = nullptr;
  std::filesystem::path folder;
  if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &found) == S_OK && found != nullptr) {
    folder = found;
  } else if (const wchar_t* value = ::_wgetenv(variable); value != nullptr && value[0] != 0) {
    folder = value;
  }
  ::CoTaskMemFree(found);
  return folder;
}

}  // namespace

std::filesystem::path ConfigHome() { return KnownFolder(FOLDERID_RoamingAppData, L"APPDATA"); }

std::filesystem::path CacheHome() { return KnownFolder(FOLDERID_LocalAppData, L"LOCALAPPDATA"); }

bool FolderTakesNewFiles(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  // Named as the writers' temporary files are, so one left by a crash is cleared with theirs.
  const std::filesystem::path probe =
      NewTemporaryFilePath(folder, folder / std::string(kSettingsFileName));
  text::UniqueHandle file(::CreateFileW(
      probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  // valid() is read while the handle is open; closing it afterwards deletes the probe.
  return file.valid();
}

std::filesystem::path SettingsFolderFor(const std::filesystem::path& executable) {
  const std::filesystem::path beside = executable.parent_path();
  // An empty executable path, from a failed GetModuleFileNameW, skips the probe and goes straight
  // to ConfigHome()/Quarnel.
  if (!executable.empty() && FolderTakesNewFiles(beside)) return beside;
  return ConfigHome() / "Quarnel";
}

std::filesystem::path SettingsFolder(const std::filesystem::path& overrideFolder) {
  if (!overrideFolder.empty()) return overrideFolder;
  return SettingsFolderFor(RunningExecutablePath());
}

}  // namespace quarnel
