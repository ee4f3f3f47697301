// SPDX-License-Identifier: GPL-3.0-or-later
// quarneld's signals, sent to the built program as a service manager and a user send them:
// a reload right at start, an end request in a storm of reloads, and no signal descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kMachine =
    std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/machines/amd-desktop";

using quarnel::testing::TempFolder;

// quarneld streaming with its settings in a fresh folder and the sensors of a fixture machine,
// its standard error captured. Killed at the end if still running.
class Daemon {
 public:
  // `port`, when given, is probed on every rescan (a silent one makes each rescan wait for
  // the probe's answer, as a real display's port does).
  // `notifySocket`, when given, is the service manager's socket the program tells it is ready.
  explicit Daemon(const fs::path& configDir, rlim_t maxFiles = 0, const std::string& port = {},
                  const std::string& notifySocket = {}) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipeFds[1], STDERR_FILENO);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      // Only the three standard descriptors, whatever the test runner left open.
      ::close_range(3, ~0u, 0);
      if (maxFiles != 0) {
        const rlimit limit{maxFiles, maxFiles};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      ::setenv("QUARNEL_SENSOR_ROOT", kMachine.c_str(), 1);
      if (!notifySocket.empty()) ::setenv("NOTIFY_SOCKET", notifySocket.c_str(), 1);
      const std::string program = std::string(QUARNEL_BIN_DIR) + "/quarneld";
      if (port.empty()) {
        ::execl(program.c_str(), program.c_str(), "--config-dir", configDir.c_str(),
                "--interval-ms", "50", static_cast<char*>(nullptr));
      } else {
        ::execl(program.c_str(), program.c_str(), "--config-dir", configDir.c_str(),
                "--interval-ms", "50", "--port", port.c_str(), static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    err_ = pipeFds[0];
  }
  ~Daemon() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) ::close(err_);
  }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  pid_t pid() const { return pid_; }

  // True once standard error holds `needle`, false after `timeout`.
  bool WaitForError(std::string_view needle, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (errors_.find(needle) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left <= 0ms) return false;
      pollfd entry{err_, POLLIN, 0};
      if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[512];
      const ssize_t got = ::read(err_, buffer, sizeof buffer);
      if (got <= 0) return errors_.find(needle) != std::string::npos;
      errors_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Everything the program wrote to standard error until it closed it.
  const std::string& AllErrors() {
    WaitForError(std::string_view("\0", 1), 5s);
    return errors_;
  }

  // The exit status, or nothing while it still runs after `timeout`.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!status_ && Clock::now() < deadline) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      std::this_thread::sleep_for(2ms);
    }
    return status_;
  }

  const std::string& errors() const { return errors_; }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  std::string errors_;
  std::optional<int> status_;
};

// True once the program itself runs with hang-ups blocked: not the forked test before its
// exec, nor a sanitizer runtime that blocks every signal for a moment (its mask also holds
// SIGUSR1, which the program leaves alone).
bool HangUpBlocked(const std::string& statusFile) {
  std::ifstream in(statusFile);
  std::string line;
  bool program = false;
  while (std::getline(in, line)) {
    if (line.starts_with("Name:")) program = line.find("quarneld") != std::string::npos;
    if (line.starts_with("SigBlk:") && program) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask & (1ull << (SIGHUP - 1))) != 0 && (mask & (1ull << (SIGUSR1 - 1))) == 0;
    }
  }
  return false;
}

// A reload sent as soon as the program runs, and again through its start, neither kills it
// nor stops it streaming; the end request then ends it cleanly.
TEST(QuarneldSignals, HangUpsFromTheFirstMomentAreReloadsNotDeath) {
  TempFolder folder;
  Daemon daemon(folder.path());
  ASSERT_GT(daemon.pid(), 0);
  // From the first moment the program can guard itself (the loader's mapping of the
  // libraries is out of its hands): the mask is set before settings, sensors or threads.
  const std::string status = "/proc/" + std::to_string(daemon.pid()) + "/status";
  const auto until = Clock::now() + 2s;
  while (Clock::now() < until && !HangUpBlocked(status)) {
  }
  for (int i = 0; i < 40; ++i) {
    ::kill(daemon.pid(), SIGHUP);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(daemon.WaitForError("start:", 5s)) << daemon.errors();
  EXPECT_TRUE(daemon.WaitForError("rescan:", 5s)) << daemon.errors();
  EXPECT_FALSE(daemon.WaitForExit(100ms));
  ::kill(daemon.pid(), SIGTERM);
  EXPECT_EQ(daemon.WaitForExit(5s), 0) << daemon.errors();
}

// As a service manager runs a Type=notify service: the program says READY=1 on the socket,
// and reloads sent from that moment on (systemctl reload waits for it) are handled, over and
// over, until the end request ends it cleanly.
TEST(QuarneldSignals, ReadyIsToldAndReloadsAfterItAreHandled) {
  TempFolder folder;
  const fs::path socketPath = folder.path() / "notify";
  const int manager = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(manager, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(manager, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  Daemon daemon(folder.path(), 0, {}, socketPath.string());
  ASSERT_GT(daemon.pid(), 0);
  pollfd ready{manager, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1) << daemon.errors();
  char message[64] = {};
  ASSERT_GT(::recv(manager, message, sizeof message - 1, 0), 0);
  EXPECT_STREQ(message, "READY=1");
  for (int i = 0; i < 10; ++i) {
    ::kill(daemon.pid(), SIGHUP);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(daemon.WaitForError("rescan:", 5s)) << daemon.errors();
  EXPECT_FALSE(daemon.WaitForExit(100ms));
  ::kill(daemon.pid(), SIGTERM);
  EXPECT_EQ(daemon.WaitForExit(5s), 0) << daemon.errors();
  ::close(manager);
}

// Each reload rescans the ports, waiting about 100 ms for a silent port to answer; a stream of
// them must not hold off an end request that arrives in the middle.
TEST(QuarneldSignals, EndRequestWinsOverAStormOfHangUps) {
  TempFolder folder;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string silentPort = ::ptsname(master);
  Daemon daemon(folder.path(), 0, silentPort);
  ASSERT_TRUE(daemon.WaitForError("start:", 5s)) << daemon.errors();
  std::atomic<bool> storm{true};
  std::thread sender([&] {
    while (storm) {
      ::kill(daemon.pid(), SIGHUP);
      std::this_thread::sleep_for(2ms);
    }
  });
  std::this_thread::sleep_for(500ms);
  ::kill(daemon.pid(), SIGTERM);
  const auto sent = Clock::now();
  const std::optional<int> status = daemon.WaitForExit(5s);
  const auto took = Clock::now() - sent;
  storm = false;
  sender.join();
  ::close(master);
  EXPECT_EQ(status, 0) << daemon.errors();
  // The storm went on until the program ended, so ending at all shows the end request won;
  // the bound only keeps a slow machine from passing a program that finished rescans first.
  EXPECT_LT(took, 3s);
  // Hang-ups that arrived during one rescan made one more, not one each: 500 ms of a storm of
  // about 250 signals gives a handful of rescans.
  std::size_t rescans = 0;
  const std::string& errors = daemon.AllErrors();
  for (std::size_t at = 0; (at = errors.find("rescan:", at)) != std::string::npos; ++at) {
    ++rescans;
  }
  EXPECT_GE(rescans, 1u);
  EXPECT_LT(rescans, 20u) << errors;
}

// Without a signal descriptor nothing but SIGKILL could stop the stream: the program says so
// and fails, so a service manager restarts it, instead of streaming on unstoppable.
TEST(QuarneldSignals, NoSignalDescriptorIsAFailureWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizer runtimes open descriptors of their own (their checks of dynamic types fail
  // without them), so the program cannot reach its own failure under this limit.
  GTEST_SKIP() << "needs a build without sanitizers";
#endif
  TempFolder folder;
  // Standard input, output and error, and one more for the loader: the first descriptor the
  // program keeps (the sensors' files) leaves none for the signals.
  Daemon daemon(folder.path(), 4);
  EXPECT_EQ(daemon.WaitForExit(5s), 1) << daemon.errors();
  EXPECT_NE(
      daemon.AllErrors().find("quarneld: cannot receive signals: signalfd: Too many open files"),
      std::string::npos)
      << daemon.errors();
}

}  // namespace
