// SPDX-License-Identifier: GPL-3.0-or-later
// The inventory readers on Windows, under Wine: each answers from the system's own calls,
// in UTF-8, with nothing made up where the system has nothing to say.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics_adapters.h"
#include "hardware/display_adapter_reader.h"
#include "hardware/network_adapter_reader.h"
#include "hardware/os_release_reader.h"
#include "hardware/sound_device_reader.h"
#include "text/utf8_text.h"

namespace quarnel {
namespace {

// Each name must be non-empty, come back unchanged from ValidUtf8 (so it is already valid UTF-8),
// and appear exactly once in the list; the count rescans the whole list for every name.
void ExpectNames(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(text::ValidUtf8(name), name);
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name << " twice";
  }
}

TEST(WindowsInventory, OperatingSystemNameAndTheTrueVersion) {
  // The text is expected as the name, a tab, then the version; with no tab the test stops here.
  const std::string text = ReadOsVersionText("/");
  const std::size_t tab = text.find('\t');
  ASSERT_NE(tab, std::string::npos) << text;
  const std::string name = text.substr(0, tab);
  const std::string version = text.substr(tab + 1);
  EXPECT_NE(name.find("Windows"), std::string::npos) << name;
  // The build number as the kernel reports it, whatever this program's manifest says.
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  // RtlGetVersion is looked up in ntdll at run time because it reports the kernel's numbers, while
  // the usual version calls can be shaped by the program's manifest.
  const auto get = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(get, nullptr);
  ASSERT_EQ(get(&info), 0);
  // For example 10.0.19045 must appear somewhere within the version text that the reader returned.
  const std::string dotted = std::to_string(info.dwMajorVersion) + "." +
                             std::to_string(info.dwMinorVersion) + "." +
                             std::to_string(info.dwBuildNumber);
  EXPECT_NE(version.find(dotted), std::string::npos) << version;
  // From this build number on, the name must not say Windows 10.
  if (info.dwBuildNumber >= 22000) {
    EXPECT_EQ(name.find("Windows 10"), std::string::npos) << name;
  }
}

TEST(WindowsInventory, NetworkAdapterIsHardwareNotTheLoopback) {
  const std::string name = ReadNetworkAdapterName("/");
  EXPECT_EQ(text::ValidUtf8(name), name);
  // The adapter may be empty, but it must be valid UTF-8 and must not be the loopback interface.
  EXPECT_EQ(name.find("Loopback"), std::string::npos) << name;
}

TEST(WindowsInventory, GraphicsAndSoundDevicesAreNamedOnceEach) {
  const std::vector<std::string> adapters = ReadDisplayAdapterNames("/");
  ExpectNames(adapters);
  for (const std::string& adapter : adapters) {
    // A real display adapter is expected, not the software renderer.
    EXPECT_NE(adapter, "Microsoft Basic Render Driver");
  }
  ExpectNames(ReadSoundDeviceNames("/"));
}

}  // namespace
}  // namespace quarnel
