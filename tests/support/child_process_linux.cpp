// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/child_process_roles.h"

namespace quarnel::testing {

struct ChildProcess::Native {
  pid_t pid = -1;
  bool running = false;
  // Stays -1 when the role was missing or fork failed, because running is never set and Wait
  // returns it unchanged.
  int status = -1;  // the end, once waited for
};

std::uint64_t ThisProcessId() { return static_cast<std::uint64_t>(::getpid()); }

ChildProcess::ChildProcess(std::string_view role, const std::string& argument)
    : native_(new Native) {
  const ChildRole run = FindChildRole(role);
  if (run == nullptr) {
    ADD_FAILURE() << "no child role " << role;
    return;
  }
  native_->pid = ::fork();
  // Only the forked copy sees pid 0. It runs the role and leaves through _exit with the role's
  // code, so it never goes on into the rest of the test run.
  if (native_->pid == 0) ::_exit(run(argument));
  // A negative pid means fork failed.
  native_->running = native_->pid > 0;
  if (!native_->running) ADD_FAILURE() << "fork failed";
}

ChildProcess::~ChildProcess() {
  Kill();
  delete native_;
}

std::uint64_t ChildProcess::id() const { return static_cast<std::uint64_t>(native_->pid); }

int ChildProcess::Wait() {
  if (native_->running) {
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(native_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal, such as SIGKILL from Kill, reads as -1. Otherwise the result is
    // the role's exit code.
    native_->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    native_->running = false;
  }
  return native_->status;
}

void ChildProcess::Kill() {
  // Wait then reaps the child. If the child was already waited for, this only returns the stored
  // status, so the destructor can always call Kill.
  if (native_->running) ::kill(native_->pid, SIGKILL);
  Wait();
}

}  // namespace quarnel::testing
