// SPDX-License-Identifier: GPL-3.0-or-later
// The instance lock on Windows: the program's named mutex in the user's session, and the
// activation message over a named pipe that carries the session in its name (pipe names are
// machine-wide, so two users logged in at once must not meet).
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "single_instance.h"

namespace quarnel {
namespace {

// Without a "Global\" prefix the name lives in the session's own namespace.
constexpr wchar_t kMutexName[] = L"TORVEN KAI mutex";

std::wstring PipeName() {
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) session = 0;
  return L"quarnel-instance-" + std::to_wstring(session);
}

}  // namespace

std::optional<std::filesystem::path> InstanceFolder() { return std::filesystem::path(); }

std::filesystem::path SingleInstance::LockPath() const { return kMutexName; }

std::filesystem::path SingleInstance::SocketPath() const { return L"\\\\.\\pipe\\" + PipeName(); }

QString SingleInstance::ServerName() const { return QString::fromStdWString(PipeName()); }

bool SingleInstance::HoldsLock() const { return lock_ != -1; }

void SingleInstance::ReleaseLock() {
  if (lock_ != -1) CloseHandle(reinterpret_cast<HANDLE>(lock_));
  lock_ = -1;
}

InstanceRole SingleInstance::Acquire() {
  if (HoldsLock()) return InstanceRole::kFirst;
  // Created without being owned: the handle itself is the lock, and the system closes it
  // when the process ends, however it ends.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
  if (mutex == nullptr) return InstanceRole::kFailed;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return InstanceRole::kSecond;
  }
  lock_ = reinterpret_cast<std::intptr_t>(mutex);
  return InstanceRole::kFirst;
}

bool SingleInstance::SendActivation(const ActivationRequest& request, int timeoutMs) const {
  const std::string message = FormatActivationMessage(request);
  const std::wstring pipe = SocketPath().wstring();
  // The first instance may hold the mutex but not listen yet: it is still starting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    HANDLE client = CreateFileW(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE) {
      // The window that comes forward belongs to the running instance; the right to take the
      // foreground is this start's (the user just started it), and is handed on.
      ULONG server = 0;
      if (GetNamedPipeServerProcessId(client, &server)) AllowSetForegroundWindow(server);
      DWORD written = 0;
      const BOOL sent =
          WriteFile(client, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
      FlushFileBuffers(client);
      CloseHandle(client);
      return sent && written == message.size();
    }
    // A listening pipe whose instances are all busy answers ERROR_PIPE_BUSY; any other error
    // means nobody listens yet.
    if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(pipe.c_str(), 50);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace quarnel
