// SPDX-License-Identifier: GPL-3.0-or-later
// quarnel-display-sim: a display on a pseudo-terminal. It answers the probe like the real
// device, checks and explains every frame it receives, and can log the raw frames.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/display_frame.h"
#include "device/display_frame_reader.h"
#include "program_version.h"
#include "pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;
using quarnel::sim::PseudoTerminal;

volatile sig_atomic_t gStop = 0;

// The descriptors the simulator writes to (standard output, the log, the terminal). A stop
// request points each at /dev/null: a write blocked on a reader that never reads returns,
// interrupted, and no later write (the rest of a batch, the exit's flush) can block again.
int gNullFd = -1;
volatile sig_atomic_t gWrittenFds[3] = {STDOUT_FILENO, -1, -1};

void OnStopSignal(int) {
  const int savedErrno = errno;
  gStop = 1;
  for (const sig_atomic_t fd : gWrittenFds) {
    if (fd >= 0 && gNullFd >= 0) ::dup2(gNullFd, fd);
  }
  errno = savedErrno;
}

struct Options {
  std::string link;
  std::string log;
  bool silent = false;
  // A probe answer: the backslash the link looks for, then eight bytes it ignores.
  std::vector<std::uint8_t> reply{0x5C, 0, 0, 0, 0, 0, 0, 0, 0};
};

void PrintUsage(std::FILE* to) {
  std::fputs(
      "Usage: quarnel-display-sim [--link PATH] [--log FILE] [--silent | --reply HEX]\n"
      "A simulated serial display on a pseudo-terminal. Prints the terminal's path, then\n"
      "one line for every frame received.\n"
      "\n"
      "Options:\n"
      "  --link PATH   also make PATH a symbolic link to the terminal\n"
      "  --log FILE    append every received frame to FILE as hex\n"
      "  --silent      never answer the probe\n"
      "  --reply HEX   answer the probe with these bytes (e.g. 5C0102)\n"
      "  --help        show this text\n"
      "  --version     show the release\n",
      to);
}

std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (const char c : text) {
    if (c == ' ' || c == ':') continue;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  if (high >= 0 || bytes.empty()) return std::nullopt;
  return bytes;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--link" && hasValue) {
      options.link = argv[++i];
    } else if (arg == "--log" && hasValue) {
      options.log = argv[++i];
    } else if (arg == "--silent") {
      options.silent = true;
    } else if (arg == "--reply" && hasValue) {
      auto reply = ParseHex(argv[++i]);
      if (!reply) {
        std::fprintf(stderr, "quarnel-display-sim: --reply needs whole hex bytes\n");
        return std::nullopt;
      }
      options.reply = std::move(*reply);
    } else {
      std::fprintf(stderr, "quarnel-display-sim: unknown argument %s\n", argv[i]);
      return std::nullopt;
    }
  }
  return options;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // A stop request interrupts a write that a reader who never reads would hold forever.
    if (written < 0 && errno == EINTR && !gStop) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool MakeLink(const std::string& link, const std::string& target) {
  std::error_code error;
  // Only a link left behind by an earlier run is replaced, never a real file.
  if (fs::is_symlink(fs::symlink_status(link, error))) fs::remove(link, error);
  fs::create_symlink(target, link, error);
  if (error) {
    std::fprintf(stderr, "quarnel-display-sim: cannot link %s: %s\n", link.c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

void RemoveLink(const std::string& link, const std::string& target) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(link, error)) && fs::read_symlink(link, error) == target) {
    fs::remove(link, error);
  }
}

int Run(const Options& options) {
  std::string error;
  auto pty = PseudoTerminal::Open(&error);
  if (!pty) {
    std::fprintf(stderr, "quarnel-display-sim: no pseudo-terminal: %s\n", error.c_str());
    return 1;
  }
  int logFd = -1;
  if (!options.log.empty()) {
    logFd = ::open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) {
      std::fprintf(stderr, "quarnel-display-sim: cannot open %s: %s\n", options.log.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  if (!options.link.empty() && !MakeLink(options.link, pty->path())) {
    if (logFd >= 0) ::close(logFd);
    return 1;
  }
  gWrittenFds[1] = logFd;
  gWrittenFds[2] = pty->master();
  std::printf("%s\n", pty->path().c_str());

  quarnel::DisplayFrameReader reader;
  std::vector<std::uint8_t> buffer(4096);
  int status = 0;
  while (!gStop) {
    pollfd entry{pty->master(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      status = 1;
      break;
    }
    const ssize_t got = ::read(pty->master(), buffer.data(), buffer.size());
    if (gStop) break;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      // Cannot happen while we hold the slave side; stop rather than spin if it does.
      std::fprintf(stderr, "quarnel-display-sim: the terminal closed\n");
      status = 1;
      break;
    }
    const auto frames =
        reader.Feed(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
    for (const quarnel::ReceivedFrame& frame : frames) {
      std::printf("%s\n", quarnel::DescribeFrame(frame.decoded).c_str());
      if (logFd >= 0) WriteAll(logFd, quarnel::FrameToHex(frame.bytes) + "\n");
      const bool probe =
          frame.decoded.fault == quarnel::FrameFault::kNone &&
          frame.decoded.kindCode == static_cast<std::uint8_t>(quarnel::FrameKind::kProbe);
      if (probe && !options.silent) {
        WriteAll(pty->master(),
                 std::string_view(reinterpret_cast<const char*>(options.reply.data()),
                                  options.reply.size()));
      }
    }
  }
  if (!options.link.empty()) RemoveLink(options.link, pty->path());
  if (logFd >= 0) ::close(logFd);
  // Lines a reader stopped taking would block the exit's flush for good: they are dropped.
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (arg == "--version") return quarnel::PrintProgramVersion("quarnel-display-sim");
  }
  const auto options = ParseOptions(argc, argv);
  if (!options) {
    PrintUsage(stderr);
    return 2;
  }
  // Lines must reach a pipe as they happen: tests and users read them live.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  gNullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  return Run(*options);
}
