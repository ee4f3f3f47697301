// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "quarneld/service_ready.h"
#include "text/unique_fd.h"

namespace quarnel::daemon {

// An unset or empty NOTIFY_SOCKET means no service manager is waiting, so this returns success
// with nothing sent.
bool NotifyServiceReady(std::string& problem) {
  const char* socketPath = std::getenv("NOTIFY_SOCKET");
  if (socketPath == nullptr || *socketPath == '\0') return true;
  const std::string_view path(socketPath);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // "@name" is a socket in the abstract namespace: its name begins with a NUL byte.
  if (path.size() >= sizeof address.sun_path || (path[0] != '/' && path[0] != '@')) {
    problem = "NOTIFY_SOCKET is not a socket path: " + std::string(path);
    return false;
  }
  // The path is shorter than sun_path, so the zeroed tail still ends a file path with a NUL; for
  // "@name" the '@' is then replaced by the NUL that marks the abstract namespace.
  std::memcpy(address.sun_path, path.data(), path.size());
  if (path[0] == '@') address.sun_path[0] = '\0';
  const text::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) {
    problem = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  constexpr std::string_view kReady = "READY=1";
  // The length counts only the path's bytes and no trailing NUL, because an abstract name is
  // matched on exactly these bytes; "@q" gives the offset of sun_path plus 2.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  if (::sendto(fd.get(), kReady.data(), kReady.size(), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&address), length) < 0) {
    problem = "cannot tell the service manager it is ready: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace quarnel::daemon
