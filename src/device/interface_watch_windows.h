// SPDX-License-Identifier: GPL-3.0-or-later
// Device interfaces of some classes coming and going, from the configuration manager's
// notices (CM_Register_Notification: no window needed). The notices arrive on a system
// thread; they wait here, behind an event the owner's loop waits on, until read.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "text/wait_handle.h"

namespace quarnel {

struct InterfaceChange {
  bool arrived = false;  // else removed
  GUID interfaceClass{};
  std::string name;  // "\\?\USB#VID_2E3C&PID_5740#...#{...}", UTF-8
};

class InterfaceWatch {
 public:
  // Nothing when the system has no such notices (Windows before 8, Wine) or refuses them.
  static std::unique_ptr<InterfaceWatch> Open(std::span<const GUID> classes);
  ~InterfaceWatch();
  InterfaceWatch(const InterfaceWatch&) = delete;
  InterfaceWatch& operator=(const InterfaceWatch&) = delete;

  // Signalled while changes wait.
  WaitHandle Handle() const { return HandleToLong(event_); }
  // Every change that has arrived, oldest first; never blocks.
  std::vector<InterfaceChange> TakePending();

  // Called by the system's thread.
  void Add(InterfaceChange change);

 private:
  InterfaceWatch();

  HANDLE event_;
  std::mutex mutex_;
  std::vector<InterfaceChange> pending_;
  std::vector<void*> registrations_;  // HCMNOTIFICATION
};

}  // namespace quarnel
