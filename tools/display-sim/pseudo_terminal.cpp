// SPDX-License-Identifier: GPL-3.0-or-later
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quarnel::sim {

// Opens a master side, unlocks it and opens its slave side; any failing step returns nullopt, puts
// the errno text in error when error is non-null, and closes whatever was already opened.
std::optional<PseudoTerminal> PseudoTerminal::Open(std::string* error) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (error) *error = std::strerror(errno);
    if (master >= 0) ::close(master);
    return std::nullopt;
  }
  char name[128];
  if (::ptsname_r(master, name, sizeof name) != 0) {
    if (error) *error = std::strerror(errno);
    ::close(master);
    return std::nullopt;
  }
  // The slave stays open as long as the object lives; the simulator's read loop relies on that
  // never to see the terminal close.
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    if (error) *error = std::strerror(errno);
    ::close(master);
    return std::nullopt;
  }
  // Until a client sets its own mode, echo would send our replies straight back to us.
  termios tio{};
  // If the mode cannot be read, the terminal keeps its default mode and Open still succeeds.
  if (::tcgetattr(slave, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
  }
  return PseudoTerminal(master, slave, name);
}

PseudoTerminal::PseudoTerminal(int master, int slave, std::string path)
    : master_(master), slave_(slave), path_(std::move(path)) {}

// The moved-from object gets -1 in both descriptors, so its destructor closes nothing.
PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept
    : master_(std::exchange(other.master_, -1)),
      slave_(std::exchange(other.slave_, -1)),
      path_(std::move(other.path_)) {}

PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

}  // namespace quarnel::sim
