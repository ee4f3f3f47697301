// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-terminal a simulated display lives on.
#pragma once

#include <optional>
#include <string>

namespace quarnel::sim {

class PseudoTerminal {
 public:
  // A raw pty whose far side programs open like a serial port. Nothing when the system
  // has no pseudo-terminals to give.
  static std::optional<PseudoTerminal> Open(std::string* error);

  PseudoTerminal(PseudoTerminal&& other) noexcept;
  PseudoTerminal& operator=(PseudoTerminal&&) = delete;
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  int master() const { return master_; }
  const std::string& path() const { return path_; }

 private:
  PseudoTerminal(int master, int slave, std::string path);

  int master_ = -1;
  // Held for the simulator's whole life: without it the master sees a hang-up each time
  // the last client closes, and the pty would have to be made anew for the next one.
  int slave_ = -1;
  std::string path_;
};

}  // namespace quarnel::sim
