// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <fcntl.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "device/logind_monitor.h"

namespace quarnel {
namespace {

// libsystemd is loaded when logind is first looked for, not by the loader: a program that
// never talks to logind (a container, --list-ports, --sensors) pays nothing for it and for
// the libraries it brings, and the loader's time before the program can block its signals
// stays short. The entry points keep the library's own types.
struct SdBus {
  decltype(&::sd_bus_open_system) open_system;
  decltype(&::sd_bus_flush_close_unref) flush_close_unref;
  decltype(&::sd_bus_get_fd) get_fd;
  decltype(&::sd_bus_process) process;
  decltype(&::sd_bus_call_method) call_method;
  decltype(&::sd_bus_get_property_trivial) get_property_trivial;
  decltype(&::sd_bus_match_signal) match_signal;
  decltype(&::sd_bus_slot_unref) slot_unref;
  decltype(&::sd_bus_message_read) message_read;
  decltype(&::sd_bus_message_unref) message_unref;
  decltype(&::sd_bus_message_enter_container) message_enter_container;
  decltype(&::sd_bus_message_exit_container) message_exit_container;
  decltype(&::sd_bus_message_skip) message_skip;
  decltype(&::sd_bus_error_free) error_free;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// Loaded once and kept for the program's life; nothing, with `problem`, without it.
const SdBus* LoadSdBus(std::string& problem) {
  static const struct Loaded {
    SdBus bus{};
    std::string problem;
    bool ok = false;
  } loaded = [] {
    Loaded result;
    void* library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = ::dlerror();
      result.problem = std::string("no libsystemd: ") + (why != nullptr ? why : "not found");
      return result;
    }
    SdBus& bus = result.bus;
    result.ok = Resolve(library, "sd_bus_open_system", bus.open_system) &&
                Resolve(library, "sd_bus_flush_close_unref", bus.flush_close_unref) &&
                Resolve(library, "sd_bus_get_fd", bus.get_fd) &&
                Resolve(library, "sd_bus_process", bus.process) &&
                Resolve(library, "sd_bus_call_method", bus.call_method) &&
                Resolve(library, "sd_bus_get_property_trivial", bus.get_property_trivial) &&
                Resolve(library, "sd_bus_match_signal", bus.match_signal) &&
                Resolve(library, "sd_bus_slot_unref", bus.slot_unref) &&
                Resolve(library, "sd_bus_message_read", bus.message_read) &&
                Resolve(library, "sd_bus_message_unref", bus.message_unref) &&
                Resolve(library, "sd_bus_message_enter_container", bus.message_enter_container) &&
                Resolve(library, "sd_bus_message_exit_container", bus.message_exit_container) &&
                Resolve(library, "sd_bus_message_skip", bus.message_skip) &&
                Resolve(library, "sd_bus_error_free", bus.error_free);
    if (!result.ok) result.problem = "libsystemd lacks sd-bus functions";
    return result;
  }();
  if (!loaded.ok) {
    problem = loaded.problem;
    return nullptr;
  }
  return &loaded.bus;
}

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
  explicit SdBusLogindMonitor(const SdBus& sd) : sd_(sd) {}

  ~SdBusLogindMonitor() override {
    sd_.slot_unref(sleepSlot_);
    for (sd_bus_slot* slot : sessionSlots_) sd_.slot_unref(slot);
    sd_.flush_close_unref(bus_);
  }

  bool Connect(std::string& problem) {
    int result = sd_.open_system(&bus_);
    if (result < 0) {
      problem = std::string("no system bus: ") + std::strerror(-result);
      return false;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    result = sd_.call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", kLogind);
    int owned = 0;
    if (result >= 0) result = sd_.message_read(reply, "b", &owned);
    sd_.message_unref(reply);
    if (result < 0 || owned == 0) {
      problem =
          result < 0 ? "system bus: " + Problem(error, result) : "no logind on the system bus";
      sd_.error_free(&error);
      return false;
    }
    sd_.error_free(&error);
    result = sd_.match_signal(bus_, &sleepSlot_, kLogind, kManagerPath, kManager, "PrepareForSleep",
                              &SdBusLogindMonitor::OnSleep, this);
    if (result < 0) {
      problem = std::string("cannot follow PrepareForSleep: ") + std::strerror(-result);
      return false;
    }
    WatchSession(problem);
    return true;
  }

  int Fd() const override { return sd_.get_fd(bus_); }

  std::vector<LogindEvent> ReadPending() override {
    // Each call handles one message; the queue is empty when it says it did nothing.
    while (sd_.process(bus_, nullptr) > 0) {
    }
    return std::exchange(pending_, {});
  }

  text::UniqueFd TakeSleepDelay(std::string& problem) override {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int result =
        sd_.call_method(bus_, kLogind, kManagerPath, kManager, "Inhibit", &error, &reply, "ssss",
                        "sleep", "Quarnel", "Turning the sensor display off", "delay");
    int fd = -1;
    if (result >= 0) result = sd_.message_read(reply, "h", &fd);
    // The descriptor belongs to the reply; a copy outlives it.
    if (result >= 0) fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (result < 0 || fd < 0) {
      problem = "Inhibit: " + (result < 0 ? Problem(error, result) : std::strerror(errno));
      fd = -1;
    }
    sd_.message_unref(reply);
    sd_.error_free(&error);
    return text::UniqueFd(fd);
  }

  std::optional<bool> SessionLocked() override {
    if (sessionPath_.empty()) return std::nullopt;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int locked = 0;
    const int result = sd_.get_property_trivial(bus_, kLogind, sessionPath_.c_str(), kSession,
                                                "LockedHint", &error, 'b', &locked);
    sd_.error_free(&error);
    if (result < 0) return std::nullopt;
    return locked != 0;
  }

 private:
  // The caller's session, else the user's graphical one ("auto"): the service runs outside
  // any session, the window inside the one it was started in.
  void WatchSession(std::string& problem) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int result = sd_.call_method(bus_, kLogind, kManagerPath, kManager, "GetSession", &error,
                                 &reply, "s", "auto");
    const char* path = nullptr;
    if (result >= 0) result = sd_.message_read(reply, "o", &path);
    if (result >= 0) sessionPath_ = path;
    sd_.message_unref(reply);
    if (result < 0) {
      problem = "no session to follow: " + Problem(error, result);
      sd_.error_free(&error);
      return;
    }
    sd_.error_free(&error);
    const char* session = sessionPath_.c_str();
    sd_bus_slot* slot = nullptr;
    if (sd_.match_signal(bus_, &slot, kLogind, session, kSession, "Lock",
                         &SdBusLogindMonitor::OnLock, this) >= 0) {
      sessionSlots_.push_back(slot);
    }
    if (sd_.match_signal(bus_, &slot, kLogind, session, kSession, "Unlock",
                         &SdBusLogindMonitor::OnUnlock, this) >= 0) {
      sessionSlots_.push_back(slot);
    }
    if (sd_.match_signal(bus_, &slot, kLogind, session, "org.freedesktop.DBus.Properties",
                         "PropertiesChanged", &SdBusLogindMonitor::OnProperties, this) >= 0) {
      sessionSlots_.push_back(slot);
    }
  }

  static SdBusLogindMonitor& Of(void* self) { return *static_cast<SdBusLogindMonitor*>(self); }

  static int OnSleep(sd_bus_message* message, void* self, sd_bus_error*) {
    int start = 0;
    if (Of(self).sd_.message_read(message, "b", &start) < 0) return 0;
    Of(self).pending_.push_back(start != 0 ? LogindEvent::kGoingToSleep : LogindEvent::kWoke);
    return 0;
  }

  static int OnLock(sd_bus_message*, void* self, sd_bus_error*) {
    Of(self).pending_.push_back(LogindEvent::kLocked);
    return 0;
  }

  static int OnUnlock(sd_bus_message*, void* self, sd_bus_error*) {
    Of(self).pending_.push_back(LogindEvent::kUnlocked);
    return 0;
  }

  // The screen locker sets LockedHint; the Lock and Unlock signals only ask for it.
  static int OnProperties(sd_bus_message* message, void* self, sd_bus_error*) {
    const char* interface = nullptr;
    if (Of(self).sd_.message_read(message, "s", &interface) < 0 ||
        std::strcmp(interface, kSession) != 0 ||
        Of(self).sd_.message_enter_container(message, 'a', "{sv}") <= 0) {
      return 0;
    }
    while (Of(self).sd_.message_enter_container(message, 'e', "sv") > 0) {
      const char* name = nullptr;
      if (Of(self).sd_.message_read(message, "s", &name) < 0) return 0;
      if (std::strcmp(name, "LockedHint") == 0) {
        int locked = 0;
        if (Of(self).sd_.message_read(message, "v", "b", &locked) < 0) return 0;
        Of(self).pending_.push_back(locked != 0 ? LogindEvent::kLocked : LogindEvent::kUnlocked);
      } else if (Of(self).sd_.message_skip(message, "v") < 0) {
        return 0;
      }
      if (Of(self).sd_.message_exit_container(message) < 0) return 0;
    }
    return 0;
  }

  const SdBus& sd_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* sleepSlot_ = nullptr;
  std::vector<sd_bus_slot*> sessionSlots_;
  std::string sessionPath_;
  std::vector<LogindEvent> pending_;
};

}  // namespace

std::unique_ptr<LogindMonitor> MakeLogindMonitor(std::string& problem) {
  const SdBus* sd = LoadSdBus(problem);
  if (sd == nullptr) return nullptr;
  auto monitor = std::make_unique<SdBusLogindMonitor>(*sd);
  if (!monitor->Connect(problem)) return nullptr;
  return monitor;
}

}  // namespace quarnel
