// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/interface_watch_windows.h"

// After windows.h:
#include <cfgmgr32.h>

#include <cwchar>
#include <filesystem>
#include <utility>

namespace quarnel {
namespace {

using RegisterFn = CONFIGRET(WINAPI*)(PCM_NOTIFY_FILTER, PVOID, PCM_NOTIFY_CALLBACK,
                                      PHCMNOTIFICATION);
using UnregisterFn = CONFIGRET(WINAPI*)(HCMNOTIFICATION);

// Looked up at run time: Windows 8 and later have them, Wine and older systems do not, and
// a program linked against them would not even start there.
struct NoticeFunctions {
  // Both are set or both are null: Functions clears the pair when either lookup fails, so callers
  // need only test registerFn.
  RegisterFn registerFn = nullptr;
  UnregisterFn unregisterFn = nullptr;
};

// Resolved once by the static's initializer; the module handle is never freed, so the pointers
// stay valid for the process's life.
NoticeFunctions Functions() {
  static const NoticeFunctions functions = [] {
    NoticeFunctions found;
    // LOAD_LIBRARY_SEARCH_SYSTEM32 limits the search to the system directory.
    HMODULE library = LoadLibraryExW(L"cfgmgr32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) return found;
    found.registerFn = reinterpret_cast<RegisterFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "CM_Register_Notification")));
    found.unregisterFn = reinterpret_cast<UnregisterFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "CM_Unregister_Notification")));
    if (found.registerFn == nullptr || found.unregisterFn == nullptr) found = {};
    return found;
  }();
  return functions;
}

// Runs on a system thread and always returns ERROR_SUCCESS; short data, other filter types and
// other actions are dropped without queueing anything.
DWORD CALLBACK OnNotice(HCMNOTIFICATION, PVOID context, CM_NOTIFY_ACTION action,
                        PCM_NOTIFY_EVENT_DATA data, DWORD size) {
  if (data == nullptr || size < sizeof(CM_NOTIFY_EVENT_DATA) ||
      data->FilterType != CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE) {
    return ERROR_SUCCESS;
  }
  if (action != CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL &&
      action != CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL) {
    return ERROR_SUCCESS;
  }
  // The name runs to the end of the data, NUL-terminated within it.
  const std::size_t room =
      (size - offsetof(CM_NOTIFY_EVENT_DATA, u.DeviceInterface.SymbolicLink)) / sizeof(wchar_t);
  // wcsnlen stops at room characters, so a name with no NUL inside the data is cut at its end
  // instead of read past it.
  const wchar_t* link = data->u.DeviceInterface.SymbolicLink;
  // The UTF-16 name goes through filesystem::path to get UTF-8 as char8_t.
  const std::u8string name =
      std::filesystem::path(std::wstring(link, wcsnlen(link, room))).u8string();
  InterfaceChange change;
  change.arrived = action == CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL;
  change.interfaceClass = data->u.DeviceInterface.ClassGuid;
  // The char8_t bytes are copied as they are into the plain string.
  change.name.assign(name.begin(), name.end());
  // context is the watch pointer given to registerFn in Open.
  static_cast<InterfaceWatch*>(context)->Add(std::move(change));
  return ERROR_SUCCESS;
}

}  // namespace

// Manual reset, starting unsignalled: the event stays signalled through any number of Add calls
// until TakePending resets it.
InterfaceWatch::InterfaceWatch() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

// Null when the functions are missing, the event could not be made, or any single registration
// fails; registrations made before a failure are undone by the destructor when the unique_ptr
// goes.
std::unique_ptr<InterfaceWatch> InterfaceWatch::Open(std::span<const GUID> classes) {
  const NoticeFunctions functions = Functions();
  if (functions.registerFn == nullptr) return nullptr;
  // Plain new because the constructor is private to make_unique.
  std::unique_ptr<InterfaceWatch> watch(new InterfaceWatch());
  if (watch->event_ == nullptr) return nullptr;
  for (const GUID& interfaceClass : classes) {
    CM_NOTIFY_FILTER filter{};
    filter.cbSize = sizeof filter;
    filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
    filter.u.DeviceInterface.ClassGuid = interfaceClass;
    HCMNOTIFICATION registration = nullptr;
    // Notices can arrive as soon as this returns, before Open does; Add works then because the
    // mutex and event already exist.
    if (functions.registerFn(&filter, watch.get(), OnNotice, &registration) != CR_SUCCESS) {
      return nullptr;
    }
    watch->registrations_.push_back(registration);
  }
  return watch;
}

InterfaceWatch::~InterfaceWatch() {
  // Unregistering waits for a callback that is running, so none touches a watch that went.
  for (void* registration : registrations_) {
    // registrations_ is only filled when registerFn was found, and the pair rule then makes
    // unregisterFn non-null too.
    Functions().unregisterFn(static_cast<HCMNOTIFICATION>(registration));
  }
  if (event_ != nullptr) CloseHandle(event_);
}

// Push and SetEvent share the lock with TakePending's reset, so a reset can never fall between
// them and leave a queued change without a signal.
void InterfaceWatch::Add(InterfaceChange change) {
  const std::lock_guard lock(mutex_);
  pending_.push_back(std::move(change));
  SetEvent(event_);
}

std::vector<InterfaceChange> InterfaceWatch::TakePending() {
  const std::lock_guard lock(mutex_);
  // Resetting before taking, under the same lock, means any change added later sets the event
  // again.
  ResetEvent(event_);
  // Leaves pending_ empty; order is arrival order since Add only appends.
  return std::exchange(pending_, {});
}

}  // namespace quarnel
