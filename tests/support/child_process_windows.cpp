// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process_roles.h"

namespace quarnel::testing {
namespace {

// These environment variables carry the role and its argument into the restarted test program.
constexpr const wchar_t* kRoleVariable = L"QUARNEL_TEST_CHILD_ROLE";
constexpr const wchar_t* kArgumentVariable = L"QUARNEL_TEST_CHILD_ARGUMENT";
// The exit code TerminateProcess gives, which no role returns.
constexpr UINT kKilled = 0xDEAD;

// The first call, with no buffer, returns the needed length and the second fills the string. Empty
// input returns early because the conversion treats a zero length as an error.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
  return wide;
}

// Same two-call pattern as Wide, in the other direction.
std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
  return utf8;
}

std::wstring Variable(const wchar_t* name) {
  // With no buffer the call returns the size including the terminating null, or 0 when the
  // variable is unset. The second call returns the length without it, so resize drops the
  // terminator: "ab" gives 3, then 2.
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// In a started child, runs the role before the first test and ends the process with its
// code; in the test program itself, does nothing.
class RoleRunner : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::wstring role = Variable(kRoleVariable);
    if (role.empty()) return;
    const ChildRole run = FindChildRole(Utf8(role));
    // Flushes every C output stream before ExitProcess ends the process directly.
    std::fflush(nullptr);
    ::ExitProcess(run == nullptr ? 125u
                                 : static_cast<UINT>(run(Utf8(Variable(kArgumentVariable)))));
  }
};

// Registering at namespace scope makes googletest call SetUp before the first test of every run.
// Googletest owns the object; the pointer only forces the call.
const auto* const kRoleRunner = ::testing::AddGlobalTestEnvironment(new RoleRunner);

}  // namespace

struct ChildProcess::Native {
  PROCESS_INFORMATION process{};
  bool running = false;
  int status = -1;
};

std::uint64_t ThisProcessId() { return ::GetCurrentProcessId(); }

ChildProcess::ChildProcess(std::string_view role, const std::string& argument)
    : native_(new Native) {
  if (FindChildRole(role) == nullptr) {
    ADD_FAILURE() << "no child role " << role;
    return;
  }
  // GetModuleFileNameW with a null module gives this program's own executable path.
  std::vector<wchar_t> self(32768);
  const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  // The command line holds only the quoted program path. The child starts as an ordinary test run,
  // and RoleRunner ends it before any test.
  std::wstring commandLine = L"\"" + std::wstring(self.data(), length) + L"\"";
  // The child's report of its tests is of no interest; its exit code is.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  // NUL is opened with an inheritable handle so the child, started with inheritance on, can use it
  // as all three standard handles.
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = nul;
  startup.hStdError = nul;
  // The role travels in the environment the child inherits; this process's own is put back.
  ::SetEnvironmentVariableW(kRoleVariable, Wide(std::string(role)).c_str());
  ::SetEnvironmentVariableW(kArgumentVariable, Wide(argument).c_str());
  // The environment argument is null, so the child inherits this process's environment, including
  // the two variables just set.
  native_->running = ::CreateProcessW(self.data(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &native_->process) != 0;
  // The error is read at once, before the calls below can overwrite it.
  const DWORD error = ::GetLastError();
  ::SetEnvironmentVariableW(kRoleVariable, nullptr);
  ::SetEnvironmentVariableW(kArgumentVariable, nullptr);
  ::CloseHandle(nul);
  if (!native_->running) ADD_FAILURE() << "CreateProcessW failed: " << error;
}

ChildProcess::~ChildProcess() {
  Kill();
  delete native_;
}

std::uint64_t ChildProcess::id() const { return native_->process.dwProcessId; }

int ChildProcess::Wait() {
  if (native_->running) {
    ::WaitForSingleObject(native_->process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(native_->process.hProcess, &code);
    // kKilled marks a TerminateProcess from Kill and becomes -1, matching the Linux result for a
    // killed child. The handles are closed here once, because running turns false.
    native_->status = code == kKilled ? -1 : static_cast<int>(code);
    ::CloseHandle(native_->process.hProcess);
    ::CloseHandle(native_->process.hThread);
    native_->running = false;
  }
  return native_->status;
}

void ChildProcess::Kill() {
  // Wait then collects the exit code and closes the handles. For a child already waited for, it
  // only returns the stored status.
  if (native_->running) ::TerminateProcess(native_->process.hProcess, kKilled);
  Wait();
}

}  // namespace quarnel::testing
