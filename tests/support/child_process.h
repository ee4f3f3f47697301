// SPDX-License-Identifier: GPL-3.0-or-later
// A piece of a test run in a process of its own: a second writer, a writer killed mid-write,
// a process that is gone. The piece is a named role, so the same test runs on every
// platform: Linux forks and runs the role in the copy; Windows starts the test program
// again, which runs the role (named in its environment) before any test and ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quarnel::testing {

// A role gets the argument its starter gave and returns the process's exit code.
using ChildRole = int (*)(const std::string& argument);

// Registers `role` under `name`, at namespace scope:
//   const bool kRegistered = RegisterChildRole("writer", [](const std::string& a) { ... });
bool RegisterChildRole(std::string_view name, ChildRole role);

// A path as a role's argument and back, as UTF-8 on every platform.
inline std::string PathArgument(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
inline std::filesystem::path ArgumentPath(const std::string& argument) {
  return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
}

// This process's id, as a writer's temporary file names it.
std::uint64_t ThisProcessId();

class ChildProcess {
 public:
  // Starts the role; a role that is not registered fails the test that asked for it.
  ChildProcess(std::string_view role, const std::string& argument = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills a child still running, so no test leaves one behind.
  ~ChildProcess();

  std::uint64_t id() const;
  // Waits for the end: the role's exit code, or -1 when the child was killed.
  int Wait();
  // Ends the child at once, wherever it is (SIGKILL, TerminateProcess), and waits for it.
  void Kill();

 private:
  struct Native;
  Native* native_;
};

}  // namespace quarnel::testing
