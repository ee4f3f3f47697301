// SPDX-License-Identifier: GPL-3.0-or-later
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
  decltype(&::sd_bus_call_method_async) call_method_async;
  decltype(&::sd_bus_set_method_call_timeout) set_method_call_timeout;
  decltype(&::sd_bus_add_match) add_match;
  decltype(&::sd_bus_message_get_error) message_get_error;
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
                Resolve(library, "sd_bus_call_method_async", bus.call_method_async) &&
                Resolve(library, "sd_bus_set_method_call_timeout", bus.set_method_call_timeout) &&
                Resolve(library, "sd_bus_add_match", bus.add_match) &&
                Resolve(library, "sd_bus_message_get_error", bus.message_get_error) &&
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

// How long a call to logind may take before it counts as unanswered. Every call but the
// bus's own NameHasOwner is asynchronous, so a logind that hangs holds nothing back; this only
// bounds how long an answer is waited for.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;
// A logind that has just taken its name may not serve its methods yet (a mock that loads
// them afterwards): the lock is asked for again after a pause, for a while.
constexpr int kDelayRetries = 50;
constexpr long kDelayRetryNanoseconds = 200'000'000;

// A message's error, or nothing when it is a method return.
std::optional<std::string> ErrorOf(const SdBus& sd, sd_bus_message* reply) {
  const sd_bus_error* error = sd.message_get_error(reply);
  if (error == nullptr) return std::nullopt;
  return error->message != nullptr ? error->message : error->name;
}

class SdBusLogindMonitor : public LogindMonitor {
 public:
  explicit SdBusLogindMonitor(const SdBus& sd) : sd_(sd) {}

  ~SdBusLogindMonitor() override {
    // Unreferenced slots are cancelled: no answer arrives for an object that has gone.
    for (sd_bus_slot* slot : {sleepSlot_, ownerSlot_, sessionCall_, lockedCall_, delayCall_}) {
      sd_.slot_unref(slot);
    }
    for (sd_bus_slot* slot : sessionSlots_) sd_.slot_unref(slot);
    sd_.flush_close_unref(bus_);
  }

  bool Connect(std::string& problem) {
    int result = sd_.open_system(&bus_);
    if (result < 0) {
      problem = std::string("no system bus: ") + std::strerror(-result);
      return false;
    }
    sd_.set_method_call_timeout(bus_, kCallTimeoutMicroseconds);
    for (const int fd : {sd_.get_fd(bus_), retry_.get()}) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.fd = fd;
      if (fd < 0 || epoll_ctl(events_.get(), EPOLL_CTL_ADD, fd, &event) != 0) {
        problem = std::string("cannot watch the system bus: ") + std::strerror(errno);
        return false;
      }
    }
    // The bus itself answers this one at once, whatever logind does.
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
    // logind restarted (an upgrade, a crash): its locks and its session signals start afresh.
    sd_.add_match(bus_, &ownerSlot_,
                  "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                  "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                  "arg0='org.freedesktop.login1'",
                  &SdBusLogindMonitor::OnOwnerChanged, this);
    AskSession();
    return true;
  }

  // The bus and the retry's timer, as one descriptor for the owner's loop.
  int Fd() const override { return events_.get(); }

  std::vector<LogindEvent> ReadPending() override {
    std::uint64_t expired = 0;
    if (::read(retry_.get(), &expired, sizeof expired) == sizeof expired && expired > 0) {
      SendDelayCall();
    }
    // Each call handles one message; the queue is empty when it says it did nothing.
    while (sd_.process(bus_, nullptr) > 0) {
    }
    return std::exchange(pending_, {});
  }

  void AskSleepDelay() override {
    delayRetries_ = 0;
    SendDelayCall();
  }

  void SendDelayCall() {
    sd_.slot_unref(std::exchange(delayCall_, nullptr));
    const int result = sd_.call_method_async(
        bus_, &delayCall_, kLogind, kManagerPath, kManager, "Inhibit", &SdBusLogindMonitor::OnDelay,
        this, "ssss", "sleep", "Quarnel", "Turning the sensor display off", "delay");
    if (result < 0) {
      delayProblem_ = std::string("Inhibit: ") + std::strerror(-result);
      pending_.push_back(LogindEvent::kSleepDelayAnswered);
    }
  }

  text::UniqueFd TakeSleepDelay(std::string& problem) override {
    problem = std::exchange(delayProblem_, {});
    return std::exchange(delay_, text::UniqueFd(-1));
  }

  std::string TakeProblem() override { return std::exchange(problem_, {}); }

 private:
  // The caller's session, else the user's graphical one ("auto"): the service runs outside
  // any session, the window inside the one it was started in.
  void AskSession() {
    sd_.slot_unref(std::exchange(sessionCall_, nullptr));
    sd_.call_method_async(bus_, &sessionCall_, kLogind, kManagerPath, kManager, "GetSession",
                          &SdBusLogindMonitor::OnSession, this, "s", "auto");
  }

  void WatchSession(const char* path) {
    for (sd_bus_slot* slot : sessionSlots_) sd_.slot_unref(slot);
    sessionSlots_.clear();
    sessionPath_ = path;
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
    // Whether it is locked already: the answer comes as a lock event like any other.
    sd_.slot_unref(std::exchange(lockedCall_, nullptr));
    sd_.call_method_async(bus_, &lockedCall_, kLogind, session, "org.freedesktop.DBus.Properties",
                          "Get", &SdBusLogindMonitor::OnLockedHint, this, "ss", kSession,
                          "LockedHint");
  }

  static SdBusLogindMonitor& Of(void* self) { return *static_cast<SdBusLogindMonitor*>(self); }

  static int OnSession(sd_bus_message* reply, void* self, sd_bus_error*) {
    SdBusLogindMonitor& monitor = Of(self);
    if (const auto error = ErrorOf(monitor.sd_, reply)) {
      monitor.problem_ = "no session to follow: " + *error;
      return 0;
    }
    const char* path = nullptr;
    if (monitor.sd_.message_read(reply, "o", &path) >= 0) monitor.WatchSession(path);
    return 0;
  }

  static int OnLockedHint(sd_bus_message* reply, void* self, sd_bus_error*) {
    SdBusLogindMonitor& monitor = Of(self);
    int locked = 0;
    if (ErrorOf(monitor.sd_, reply) || monitor.sd_.message_read(reply, "v", "b", &locked) < 0) {
      return 0;
    }
    monitor.pending_.push_back(locked != 0 ? LogindEvent::kLocked : LogindEvent::kUnlocked);
    return 0;
  }

  static int OnDelay(sd_bus_message* reply, void* self, sd_bus_error*) {
    SdBusLogindMonitor& monitor = Of(self);
    const sd_bus_error* unknown = monitor.sd_.message_get_error(reply);
    if (unknown != nullptr && unknown->name != nullptr &&
        std::strcmp(unknown->name, "org.freedesktop.DBus.Error.UnknownMethod") == 0 &&
        monitor.delayRetries_ < kDelayRetries) {
      ++monitor.delayRetries_;
      const itimerspec pause{{0, 0}, {0, kDelayRetryNanoseconds}};
      if (timerfd_settime(monitor.retry_.get(), 0, &pause, nullptr) == 0) return 0;
    }
    monitor.delayRetries_ = 0;
    if (const auto error = ErrorOf(monitor.sd_, reply)) {
      monitor.delayProblem_ = "Inhibit: " + *error;
    } else {
      int fd = -1;
      // The descriptor belongs to the reply; a copy outlives it.
      if (monitor.sd_.message_read(reply, "h", &fd) >= 0) fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (fd < 0) monitor.delayProblem_ = std::string("Inhibit: ") + std::strerror(errno);
      monitor.delay_ = text::UniqueFd(fd);
    }
    monitor.pending_.push_back(LogindEvent::kSleepDelayAnswered);
    return 0;
  }

  static int OnOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    SdBusLogindMonitor& monitor = Of(self);
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (monitor.sd_.message_read(message, "sss", &name, &before, &after) < 0 ||
        std::strcmp(name, kLogind) != 0 || after == nullptr || *after == '\0') {
      return 0;
    }
    monitor.pending_.push_back(LogindEvent::kLogindStarted);
    monitor.AskSession();
    return 0;
  }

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
  sd_bus_slot* ownerSlot_ = nullptr;
  sd_bus_slot* sessionCall_ = nullptr;
  sd_bus_slot* lockedCall_ = nullptr;
  sd_bus_slot* delayCall_ = nullptr;
  std::vector<sd_bus_slot*> sessionSlots_;
  std::string sessionPath_;
  std::vector<LogindEvent> pending_;
  text::UniqueFd delay_{-1};
  std::string delayProblem_;
  int delayRetries_ = 0;
  text::UniqueFd retry_{timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)};
  text::UniqueFd events_{epoll_create1(EPOLL_CLOEXEC)};
  std::string problem_;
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
