// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "device/logind_monitor.h"

namespace quarnel {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";

std::string Problem(const sd_bus_error& error, int result) {
  if (error.message != nullptr) return error.message;
  return std::strerror(-result);
}

class SdBusLogindMonitor : public LogindMonitor {
 public:
  ~SdBusLogindMonitor() override {
    sd_bus_slot_unref(sleepSlot_);
    for (sd_bus_slot* slot : sessionSlots_) sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus_);
  }

  bool Connect(std::string& problem) {
    int result = sd_bus_open_system(&bus_);
    if (result < 0) {
      problem = std::string("no system bus: ") + std::strerror(-result);
      return false;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    result =
        sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", kLogind);
    int owned = 0;
    if (result >= 0) result = sd_bus_message_read(reply, "b", &owned);
    sd_bus_message_unref(reply);
    if (result < 0 || owned == 0) {
      problem =
          result < 0 ? "system bus: " + Problem(error, result) : "no logind on the system bus";
      sd_bus_error_free(&error);
      return false;
    }
    sd_bus_error_free(&error);
    result = sd_bus_match_signal(bus_, &sleepSlot_, kLogind, kManagerPath, kManager,
                                 "PrepareForSleep", &SdBusLogindMonitor::OnSleep, this);
    if (result < 0) {
      problem = std::string("cannot follow PrepareForSleep: ") + std::strerror(-result);
      return false;
    }
    WatchSession(problem);
    return true;
  }

  int Fd() const override { return sd_bus_get_fd(bus_); }

  std::vector<LogindEvent> ReadPending() override {
    // Each call handles one message; the queue is empty when it says it did nothing.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    return std::exchange(pending_, {});
  }

  text::UniqueFd TakeSleepDelay(std::string& problem) override {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int result =
        sd_bus_call_method(bus_, kLogind, kManagerPath, kManager, "Inhibit", &error, &reply, "ssss",
                           "sleep", "Quarnel", "Turning the sensor display off", "delay");
    int fd = -1;
    if (result >= 0) result = sd_bus_message_read(reply, "h", &fd);
    // The descriptor belongs to the reply; a copy outlives it.
    if (result >= 0) fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (result < 0 || fd < 0) {
      problem = "Inhibit: " + (result < 0 ? Problem(error, result) : std::strerror(errno));
      fd = -1;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return text::UniqueFd(fd);
  }

  std::optional<bool> SessionLocked() override {
    if (sessionPath_.empty()) return std::nullopt;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int locked = 0;
    const int result = sd_bus_get_property_trivial(bus_, kLogind, sessionPath_.c_str(), kSession,
                                                   "LockedHint", &error, 'b', &locked);
    sd_bus_error_free(&error);
    if (result < 0) return std::nullopt;
    return locked != 0;
  }

 private:
  // The caller's session, else the user's graphical one ("auto"): the service runs outside
  // any session, the window inside the one it was started in.
  void WatchSession(std::string& problem) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int result = sd_bus_call_method(bus_, kLogind, kManagerPath, kManager, "GetSession", &error,
                                    &reply, "s", "auto");
    const char* path = nullptr;
    if (result >= 0) result = sd_bus_message_read(reply, "o", &path);
    if (result >= 0) sessionPath_ = path;
    sd_bus_message_unref(reply);
    if (result < 0) {
      problem = "no session to follow: " + Problem(error, result);
      sd_bus_error_free(&error);
      return;
    }
    sd_bus_error_free(&error);
    const char* session = sessionPath_.c_str();
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal(bus_, &slot, kLogind, session, kSession, "Lock",
                            &SdBusLogindMonitor::OnLock, this) >= 0) {
      sessionSlots_.push_back(slot);
    }
    if (sd_bus_match_signal(bus_, &slot, kLogind, session, kSession, "Unlock",
                            &SdBusLogindMonitor::OnUnlock, this) >= 0) {
      sessionSlots_.push_back(slot);
    }
    if (sd_bus_match_signal(bus_, &slot, kLogind, session, "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", &SdBusLogindMonitor::OnProperties, this) >= 0) {
      sessionSlots_.push_back(slot);
    }
  }

  static int OnSleep(sd_bus_message* message, void* self, sd_bus_error*) {
    int start = 0;
    if (sd_bus_message_read(message, "b", &start) < 0) return 0;
    static_cast<SdBusLogindMonitor*>(self)->pending_.push_back(
        start != 0 ? LogindEvent::kGoingToSleep : LogindEvent::kWoke);
    return 0;
  }

  static int OnLock(sd_bus_message*, void* self, sd_bus_error*) {
    static_cast<SdBusLogindMonitor*>(self)->pending_.push_back(LogindEvent::kLocked);
    return 0;
  }

  static int OnUnlock(sd_bus_message*, void* self, sd_bus_error*) {
    static_cast<SdBusLogindMonitor*>(self)->pending_.push_back(LogindEvent::kUnlocked);
    return 0;
  }

  // The screen locker sets LockedHint; the Lock and Unlock signals only ask for it.
  static int OnProperties(sd_bus_message* message, void* self, sd_bus_error*) {
    const char* interface = nullptr;
    if (sd_bus_message_read(message, "s", &interface) < 0 ||
        std::strcmp(interface, kSession) != 0 ||
        sd_bus_message_enter_container(message, 'a', "{sv}") <= 0) {
      return 0;
    }
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
      const char* name = nullptr;
      if (sd_bus_message_read(message, "s", &name) < 0) return 0;
      if (std::strcmp(name, "LockedHint") == 0) {
        int locked = 0;
        if (sd_bus_message_read(message, "v", "b", &locked) < 0) return 0;
        static_cast<SdBusLogindMonitor*>(self)->pending_.push_back(
            locked != 0 ? LogindEvent::kLocked : LogindEvent::kUnlocked);
      } else if (sd_bus_message_skip(message, "v") < 0) {
        return 0;
      }
      if (sd_bus_message_exit_container(message) < 0) return 0;
    }
    return 0;
  }

  sd_bus* bus_ = nullptr;
  sd_bus_slot* sleepSlot_ = nullptr;
  std::vector<sd_bus_slot*> sessionSlots_;
  std::string sessionPath_;
  std::vector<LogindEvent> pending_;
};

}  // namespace

std::unique_ptr<LogindMonitor> MakeLogindMonitor(std::string& problem) {
  auto monitor = std::make_unique<SdBusLogindMonitor>();
  if (!monitor->Connect(problem)) return nullptr;
  return monitor;
}

}  // namespace quarnel
