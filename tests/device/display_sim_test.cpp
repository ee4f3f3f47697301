// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator end to end: the built program on its own pty, driven by the real link.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/display_frame.h"
#include "device/serial_link.h"

extern char** environ;

namespace quarnel {
namespace {

namespace fs = std::filesystem;

class Simulator {
 public:
  explicit Simulator(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(QUARNEL_BIN_DIR) + "/quarnel-display-sim");
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~Simulator() {
    Stop();
    if (out_ >= 0) ::close(out_);
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // The next line it printed; nothing if it printed none within 10 s (a hang, not a pace).
  std::optional<std::string> ReadLine() {
    for (;;) {
      if (const auto end = pending_.find('\n'); end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      pollfd entry{out_, POLLIN, 0};
      if (::poll(&entry, 1, 10000) <= 0) return std::nullopt;
      char buffer[256];
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  std::vector<std::string> ReadLines(std::size_t count) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
      auto line = ReadLine();
      if (!line) break;
      lines.push_back(*line);
    }
    return lines;
  }

  // Stops it the way a user does (Ctrl-C) and returns its exit status.
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGINT);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Sends `signo` and returns the exit status, or nothing if it still runs after 5 s (then
  // it is killed).
  std::optional<int> EndWith(int signo) {
    ::kill(pid_, signo);
    for (int waited = 0; waited < 500; ++waited) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return std::nullopt;
  }

  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

class DisplaySimTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quarnel-sim-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  CSerialLink LinkTo(const std::string& port) {
    SerialLinkOptions options;
    options.sysfsRoot = dir_ / "no-sysfs";  // only the simulator's port
    options.extraPorts = {port};
    options.probeWait = std::chrono::milliseconds(300);  // a busy CI machine
    return CSerialLink(std::move(options));
  }

  static std::vector<std::string> ReadFileLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
};

TEST_F(DisplaySimTest, AnswersTheProbeExplainsAndLogsFrames) {
  const fs::path link = dir_ / "disp";
  const fs::path log = dir_ / "frames.log";
  Simulator sim({"--link", link.string(), "--log", log.string()});
  ASSERT_TRUE(sim.started());
  const auto ptyPath = sim.ReadLine();
  ASSERT_TRUE(ptyPath.has_value());
  EXPECT_EQ(fs::read_symlink(link).string(), *ptyPath);

  const DisplayFrame clock = BuildValueFrame(Turn{0}, MetricCode::kCpuClock, 3600);
  const DisplayFrame badChecksum = [] {
    DisplayFrame frame = kAllOffFrame;
    frame[17] ^= 0xFF;
    return frame;
  }();
  {
    CSerialLink serialLink = LinkTo(link.string());
    ASSERT_EQ(serialLink.Scan(), 1);
    EXPECT_EQ(serialLink.Broadcast(clock).written, 1u);
    serialLink.Broadcast(kAnimationFrame);
    serialLink.Broadcast(kAllOffFrame);
    serialLink.Broadcast(badChecksum);
    // Read while the port is open: closing it discards what the far side has not read.
    EXPECT_EQ(sim.ReadLines(5), (std::vector<std::string>{"probe", "CPU clock 3600 MHz, turn 0",
                                                          "animation", "all off", "bad checksum"}));
  }

  // The pty outlives its client: a second link finds the simulator again.
  {
    CSerialLink serialLink = LinkTo(link.string());
    EXPECT_EQ(serialLink.Scan(), 1);
    EXPECT_EQ(sim.ReadLine(), "probe");
  }

  EXPECT_EQ(ReadFileLines(log),
            (std::vector<std::string>{"C5 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 01 C9",
                                      FrameToHex(clock),
                                      "C5 03 00 00 00 00 00 00 00 02 00 00 00 00 00 00 01 CB",
                                      "C5 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 01 C7",
                                      "C5 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 01 38",
                                      "C5 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 01 C9"}));
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
}

TEST_F(DisplaySimTest, SilentAndCustomAnswers) {
  struct Case {
    std::vector<std::string> args;
    PortScanStatus status;
  };
  const Case cases[] = {
      {{"--silent"}, PortScanStatus::kSilent},
      {{"--reply", "41 5C"}, PortScanStatus::kWrongAnswer},
      {{"--reply", "5C"}, PortScanStatus::kAnswered},
  };
  for (const Case& c : cases) {
    Simulator sim(c.args);
    const auto ptyPath = sim.ReadLine();
    ASSERT_TRUE(ptyPath.has_value());
    CSerialLink serialLink = LinkTo(*ptyPath);
    serialLink.Scan();
    ASSERT_EQ(serialLink.LastScanResults().size(), 1u);
    EXPECT_EQ(serialLink.LastScanResults()[0].status, c.status) << c.args[0];
    EXPECT_EQ(sim.ReadLine(), "probe");
  }
}

// Bytes written straight to the pty: garbage, a split frame, glued frames.
TEST_F(DisplaySimTest, SurvivesGarbageAndResynchronises) {
  Simulator sim({});
  const auto ptyPath = sim.ReadLine();
  ASSERT_TRUE(ptyPath.has_value());
  const int fd = ::open(ptyPath->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::vector<std::uint8_t> stream(3000, 0x00);
  stream.insert(stream.end(), kAnimationFrame.begin(), kAnimationFrame.begin() + 7);
  auto writeAll = [&](const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  writeAll(stream);
  stream.assign(kAnimationFrame.begin() + 7, kAnimationFrame.end());
  stream.insert(stream.end(), kAllOffFrame.begin(), kAllOffFrame.end());
  stream.insert(stream.end(), {0xC5, 0x12, 0x34});
  stream.insert(stream.end(), kAllOffFrame.begin(), kAllOffFrame.end());
  writeAll(stream);
  EXPECT_EQ(sim.ReadLines(4),
            (std::vector<std::string>{"animation", "all off", "bad trailer", "all off"}));
  ::close(fd);
}

// Whoever reads the simulator's lines may stop reading; a service manager's SIGTERM must
// still end it, even while it is blocked writing a line.
TEST_F(DisplaySimTest, EndsOnSigtermWhileItsReaderStalls) {
  const std::string link = (dir_ / "display").string();
  Simulator sim({"--link", link, "--silent"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(sim.ReadLine().has_value());
  const int port = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(port, 0);
  termios raw{};
  ::tcgetattr(port, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(port, TCSANOW, &raw);
  // Far more frames than the pipe to the test holds as lines: the simulator blocks writing.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    if (::write(port, kProbeFrame.data(), kProbeFrame.size()) < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(sim.EndWith(SIGTERM), 0);
  ::close(port);
}

}  // namespace
}  // namespace quarnel
