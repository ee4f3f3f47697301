// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_watch.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstring>

#include "text/windows_error.h"
#include "text/windows_file.h"

namespace quarnel {
namespace {

// Names made, removed and renamed (editors and our own replacement rename onto the name),
// and writes, seen when their size or time changes.
constexpr DWORD kFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

}  // namespace

struct SettingsWatch::Platform {
  text::UniqueHandle folder;
  text::UniqueHandle event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED overlapped{};
  bool pending = false;
  // The system writes the records here while a read is pending, so the buffer lives as
  // long as the watch and the read is cancelled and waited for before it goes.
  alignas(DWORD) std::array<std::byte, 32 * 1024> buffer{};

  void Cancel() {
    if (!pending) return;
    ::CancelIoEx(folder.get(), &overlapped);
    DWORD ignored = 0;
    ::GetOverlappedResult(folder.get(), &overlapped, &ignored, TRUE);
    pending = false;
  }

  // Starts the next read; false (with the event left unsignalled, so no loop spins on it)
  // when it cannot be started.
  bool Arm() {
    ::ResetEvent(event.get());
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    pending =
        ::ReadDirectoryChangesW(folder.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                FALSE, kFilter, nullptr, &overlapped, nullptr) != 0;
    return pending;
  }

  ~Platform() { Cancel(); }
};

SettingsWatch::SettingsWatch(std::filesystem::path file)
    : file_(std::move(file)), platform_(std::make_unique<Platform>()) {
  if (!platform_->event.valid()) {
    problem_ = "settings changes are not followed: " + text::WindowsErrorText(::GetLastError());
    return;
  }
  Watch();
}

SettingsWatch::~SettingsWatch() = default;

WaitHandle SettingsWatch::Fd() const {
  return platform_->folder.valid() ? HandleToLong(platform_->event.get()) : kNoWaitHandle;
}

void SettingsWatch::Watch() {
  const std::filesystem::path folder =
      file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  platform_->Cancel();
  // Shared for deletion, so the watch never stops anyone removing or renaming the folder.
  platform_->folder = text::UniqueHandle(::CreateFileW(
      folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  if (!platform_->folder.valid() || !platform_->Arm()) {
    problem_ = folder.string() +
               ": settings changes are not followed: " + text::WindowsErrorText(::GetLastError());
    platform_->folder.Close();
  } else {
    problem_.clear();
  }
}

bool SettingsWatch::ReadPending() {
  Platform& watch = *platform_;
  if (!watch.folder.valid()) return false;
  const std::wstring name = file_.filename().native();
  bool changed = false;
  bool rewatch = false;
  while (watch.pending) {
    DWORD length = 0;
    if (::GetOverlappedResult(watch.folder.get(), &watch.overlapped, &length, FALSE) == 0) {
      if (::GetLastError() == ERROR_IO_INCOMPLETE) break;
      // The folder went (deleted, renamed away) or the watch broke: set it up again.
      watch.pending = false;
      rewatch = true;
      break;
    }
    watch.pending = false;
    // Nothing delivered means the records did not fit: lost events, assume a change.
    if (length == 0) changed = true;
    for (DWORD offset = 0; offset < length;) {
      FILE_NOTIFY_INFORMATION record;
      std::memcpy(&record, watch.buffer.data() + offset,
                  offsetof(FILE_NOTIFY_INFORMATION, FileName));
      const auto* eventName = reinterpret_cast<const wchar_t*>(
          watch.buffer.data() + offset + offsetof(FILE_NOTIFY_INFORMATION, FileName));
      const int eventLength = static_cast<int>(record.FileNameLength / sizeof(wchar_t));
      if (::CompareStringOrdinal(eventName, eventLength, name.c_str(),
                                 static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
        changed = true;
      }
      if (record.NextEntryOffset == 0) break;
      offset += record.NextEntryOffset;
    }
    if (!watch.Arm()) {
      rewatch = true;
      break;
    }
  }
  if (rewatch) {
    Watch();
    changed = true;
  }
  return changed;
}

}  // namespace quarnel
