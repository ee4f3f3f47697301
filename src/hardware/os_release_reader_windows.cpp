// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the edition's name and its version, "Windows 11 Pro", a tab, "23H2 (10.0.22631.2861)".
// RtlGetVersion tells the true version whatever the program's manifest says; the registry
// names the edition and its feature update. The root is Linux's.
#include <windows.h>

#include <cstdio>

#include "hardware/os_release_reader.h"
#include "wide_text.h"

namespace quarnel {
namespace {

struct Version {
  unsigned long major = 0;
  unsigned long minor = 0;
  unsigned long build = 0;
};

Version TrueVersion() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  Version version;
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto get = ntdll != nullptr ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(
                                          ::GetProcAddress(ntdll, "RtlGetVersion")))
                                    : nullptr;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (get != nullptr && get(&info) == 0) {
    version = {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
  }
  return version;
}

}  // namespace

std::string ReadOsVersionText(const std::string& /*root*/) {
  const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  const Version version = TrueVersion();
  std::string name = windows::MachineRegistryText(key, L"ProductName").value_or("Windows");
  // Windows 11 kept Windows 10's product name in the registry; its builds start at 22000.
  if (const std::size_t ten = name.find("Windows 10");
      ten != std::string::npos && version.major == 10 && version.build >= 22000) {
    name.replace(ten, 10, "Windows 11");
  }
  std::string release = windows::MachineRegistryText(key, L"DisplayVersion")
                            .value_or(windows::MachineRegistryText(key, L"ReleaseId").value_or(""));
  if (version.major != 0) {
    char number[64];
    std::snprintf(number, sizeof number, "%lu.%lu.%lu", version.major, version.minor,
                  version.build);
    std::string full = number;
    if (const auto revision = windows::MachineRegistryNumber(key, L"UBR")) {
      full += "." + std::to_string(*revision);
    }
    release = release.empty() ? full : release + " (" + full + ")";
  }
  return name + "\t" + release;
}

}  // namespace quarnel
