// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/atomic_file.h"

// The system header first: the others build on its definitions.
#include <windows.h>

#include <aclapi.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "settings/replace_target.h"
#include "settings/temporary_file.h"
#include "text/windows_error.h"
#include "text/windows_file.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

using text::UniqueHandle;

// How long a replacement waits for another program (a virus scanner, an editor, a backup
// tool) that holds the file open without sharing it for deletion. Our own readers share it,
// so they never cost a wait.
constexpr std::chrono::milliseconds kBusyWait{1000};

ReplaceResult Refused(std::string problem) { return {false, std::move(problem)}; }

std::string SystemError(const fs::path& path, DWORD error) {
  return path.string() + ": " + text::WindowsErrorText(error);
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = data.size() < (1u << 30) ? static_cast<DWORD>(data.size()) : (1u << 30);
    DWORD written = 0;
    if (::WriteFile(file, data.data(), chunk, &written, nullptr) == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

// Failures that end once another program lets go of the file.
bool Busy(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// A symbolic link or junction, as opposed to the other reparse points (cloud placeholders,
// deduplicated files) that are files in every way a reader can tell.
bool IsLink(const fs::path& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
          found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// Renames the written temporary file onto the target: one rename on the same volume, which
// the file system carries out whole (NTFS logs it; Wine makes it a rename(2)), through to
// the disk before the call returns. ReplaceFileW is not used: where it moves the old file
// aside before moving the new one in (Wine does), a reader in between finds no file, and a
// program starting then would take that for a first start and write the defaults over the
// user's settings. What ReplaceFileW would keep of the old file is given to the new one
// before the rename instead (KeepWhoseItIs).
DWORD MoveIntoPlace(const fs::path& temp, const fs::path& target) {
  const auto deadline = std::chrono::steady_clock::now() + kBusyWait;
  for (;;) {
    if (::MoveFileExW(temp.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      return ERROR_SUCCESS;
    }
    const DWORD error = ::GetLastError();
    if (!Busy(error) || std::chrono::steady_clock::now() >= deadline) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The token's user and the owner it gives new objects (the Administrators group for an
// elevated administrator; Wine gives a group as well): a file owned by either is this
// user's.
std::vector<std::vector<BYTE>> OwnSids() {
  std::vector<std::vector<BYTE>> sids;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return sids;
  for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    if (size == 0 || ::GetTokenInformation(token, kind, info.data(), size, &size) == 0) continue;
    const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid
                                       : reinterpret_cast<TOKEN_OWNER*>(info.data())->Owner;
    const auto* bytes = static_cast<const BYTE*>(sid);
    sids.emplace_back(bytes, bytes + ::GetLengthSid(sid));
  }
  ::CloseHandle(token);
  return sids;
}

bool IsOwnSid(PSID sid) {
  for (std::vector<BYTE>& own : OwnSids()) {
    if (::EqualSid(sid, own.data()) != 0) return true;
  }
  return false;
}

// One security descriptor from the system, freed when it goes.
struct Security {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = ERROR_SUCCESS;

  Security(const fs::path& file, SECURITY_INFORMATION what) {
    error = ::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, what, &owner, nullptr, &dacl,
                                    nullptr, &descriptor);
  }
  Security(const Security&) = delete;
  Security& operator=(const Security&) = delete;
  ~Security() { ::LocalFree(descriptor); }
};

bool OwnedByThisUser(const fs::path& file) {
  const Security security(file, OWNER_SECURITY_INFORMATION);
  return security.error == ERROR_SUCCESS && IsOwnSid(security.owner);
}

// Gives the new file what a reader can tell of the old one: its attributes (hidden, for
// one), its owner, and its permissions when they were set on the file itself rather than
// inherited from the folder (a new file inherits the folder's as the old one did). An owner
// this process cannot give (another user's file) refuses the write, with the reason.
std::string KeepWhoseItIs(const fs::path& temp, const fs::path& target, DWORD attributes) {
  const Security old(target, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  if (old.error != ERROR_SUCCESS) return SystemError(target, old.error);
  if (!IsOwnSid(old.owner) &&
      ::SetNamedSecurityInfoW(const_cast<wchar_t*>(temp.c_str()), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION, old.owner, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS) {
    return target.string() + " belongs to another user, which this program cannot keep; " +
           "the file is left unchanged";
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (old.dacl != nullptr &&
      ::GetSecurityDescriptorControl(old.descriptor, &control, &revision) != 0 &&
      (control & SE_DACL_PROTECTED) != 0) {
    const DWORD error =
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(temp.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, old.dacl, nullptr);
    if (error != ERROR_SUCCESS) return SystemError(target, error);
  }
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if ((attributes & kKept) != 0 && ::SetFileAttributesW(temp.c_str(), attributes & kKept) == 0) {
    return SystemError(target, ::GetLastError());
  }
  return {};
}

bool ProcessRuns(DWORD pid) {
  UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // No such process is the only answer that says it is gone; a process we may not look
  // at (another user's) still runs.
  if (!process.valid()) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  return ::GetExitCodeProcess(process.get(), &code) == 0 || code == STILL_ACTIVE;
}

}  // namespace

std::uint64_t CurrentProcessId() { return ::GetCurrentProcessId(); }

bool LeftByGoneWriter(const fs::path& file, std::uint64_t writer) {
  if (writer > std::numeric_limits<DWORD>::max()) return false;
  const auto pid = static_cast<DWORD>(writer);
  if (pid == ::GetCurrentProcessId() || ProcessRuns(pid)) return false;
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
         OwnedByThisUser(file);
}

ReplaceResult ReplaceFileAtomically(const fs::path& path, std::string_view contents,
                                    fs::perms /*newFileMode*/) {
  std::string problem;
  const ReplaceTarget where = PrepareReplaceTarget(path, problem);
  if (where.file.empty()) return Refused(problem);
  const fs::path& target = where.file;
  const fs::path& folder = where.folder;

  if (text::NamesADevice(target)) {
    return Refused(target.string() + ": not a regular file; it is left as it is");
  }
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return Refused(SystemError(target, error));
    }
  }
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Refused(target.string() + ": not a regular file; it is left as it is");
  }
  if (exists && IsLink(target)) {
    return Refused(target.string() + ": a link, which is not replaced; it is left as it is");
  }
  // The user's own "read-only" mark is kept, not worked around.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Refused(target.string() + ": marked read-only; it is left as it is");
  }

  fs::path temp;
  UniqueHandle file;
  for (int attempt = 0; attempt < 8 && !file.valid(); ++attempt) {
    temp = NewTemporaryFilePath(folder, target);
    // Shared with no one until it is complete: no reader sees a partial file.
    file = UniqueHandle(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = ::GetLastError();
    // Named after the file the user knows, not the temporary one.
    if (!file.valid() && error != ERROR_FILE_EXISTS) return Refused(SystemError(target, error));
  }
  if (!file.valid()) return Refused(SystemError(target, ERROR_FILE_EXISTS));
  auto discard = [&](DWORD error) {
    file.Close();
    ::DeleteFileW(temp.c_str());
    return Refused(SystemError(target, error));
  };
  if (!WriteAll(file.get(), contents) || ::FlushFileBuffers(file.get()) == 0) {
    return discard(::GetLastError());
  }
  if (!file.Close()) return discard(::GetLastError());
  if (exists) {
    if (std::string why = KeepWhoseItIs(temp, target, attributes); !why.empty()) {
      ::DeleteFileW(temp.c_str());
      return Refused(std::move(why));
    }
  }
  if (const DWORD error = MoveIntoPlace(temp, target); error != ERROR_SUCCESS) {
    ::DeleteFileW(temp.c_str());
    return Refused(SystemError(target, error));
  }
  return {true, {}};
}

}  // namespace quarnel
