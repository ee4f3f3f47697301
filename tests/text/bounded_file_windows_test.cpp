// SPDX-License-Identifier: GPL-3.0-or-later
// What Windows can put in place of a file: device names, which open a device in any
// folder, and files other programs hold without sharing.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "text/bounded_file.h"
#include "text/refusal_case.h"
#include "text/windows_file.h"

namespace quarnel::text {

namespace fs = std::filesystem;

std::vector<RefusalCase> PlatformRefusalCases() {
  return {
      {"the null device by its name in a folder", [](const fs::path& dir) { return dir / "NUL"; },
       ReadFailure::kNotRegularFile, "not a regular file"},
      {"a device name with an extension", [](const fs::path& dir) { return dir / "con.ini"; },
       ReadFailure::kNotRegularFile, "not a regular file"},
      {"a serial port in the device namespace",
       [](const fs::path&) { return fs::path(L"\\\\.\\COM1"); }, ReadFailure::kNotRegularFile,
       "not a regular file"},
      {"a named pipe with a server waiting",
       [](const fs::path&) {
         // Left open for the rest of the process: the point is a server that stays.
         ::CreateNamedPipeW(L"\\\\.\\pipe\\quarnel-test-read", PIPE_ACCESS_DUPLEX,
                            PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
         return fs::path(L"\\\\.\\pipe\\quarnel-test-read");
       },
       ReadFailure::kNotRegularFile, "not a regular file"},
      {"a file another program holds without sharing",
       [](const fs::path& dir) {
         WriteBytes(dir / "held", "x");
         // Held for the rest of the process, as an editor that keeps it open would.
         ::CreateFileW((dir / "held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         return dir / "held";
       },
       ReadFailure::kUnreadable, "Permission denied"},
  };
}

namespace {

TEST(NamesADevice, KnowsTheNamesThatOpenDevices) {
  const struct {
    const wchar_t* path;
    bool device;
  } cases[] = {
      {L"C:\\Quarnel\\NUL", true},
      {L"C:\\Quarnel\\nul.ini", true},
      {L"C:\\Quarnel\\Con .txt", true},
      {L"C:\\Quarnel\\COM9", true},
      {L"C:\\Quarnel\\lpt1.log", true},
      {L"C:\\Quarnel\\COM\u00b9", true},
      {L"\\\\.\\COM12", true},
      {L"//./PhysicalDrive0", true},
      {L"\\\\?\\COM5", true},
      {L"\\\\?\\GLOBALROOT\\Device\\Null", true},
      {L"\\\\?\\C:\\Quarnel\\Setting.ini", false},
      {L"\\\\?\\UNC\\server\\share\\Setting.ini", false},
      {L"C:\\Quarnel\\Setting.ini", false},
      {L"C:\\Quarnel\\COM10", false},
      {L"C:\\Quarnel\\COM0", false},
      {L"C:\\Quarnel\\console", false},
      {L"C:\\Quarnel\\NULL", false},
      {L"C:\\NUL\\Setting.ini", false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(NamesADevice(row.path), row.device) << fs::path(row.path).string();
  }
}

}  // namespace
}  // namespace quarnel::text
