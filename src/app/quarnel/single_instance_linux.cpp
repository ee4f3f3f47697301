// SPDX-License-Identifier: GPL-3.0-or-later
// The instance lock on Linux: flock on a file in a private folder, the activation message
// over the AF_UNIX socket beside it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "settings/config_location.h"
#include "single_instance.h"

namespace quarnel {

bool IsPrivateFolder(const std::filesystem::path& folder) {
  struct stat info = {};
  if (lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> InstanceFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    const std::filesystem::path folder(runtime);
    if (folder.is_absolute() && IsPrivateFolder(folder)) return folder;
  }
  // Without a runtime folder (a session no login manager started), a folder in the user's own
  // cache: a predictable name in the shared temporary folder could be taken first by anyone,
  // and would keep this user's program from ever starting. The host name keeps two machines
  // that share one home folder apart.
  const std::filesystem::path cache = CacheHome();
  std::error_code error;
  std::filesystem::create_directories(cache, error);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string name = std::string("quarnel-") + (host[0] != '\0' ? host : "local");
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path folder = cache / name;
  // An existing entry is only used when it passes the check.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsPrivateFolder(folder)) return std::nullopt;
  return folder;
}

std::filesystem::path SingleInstance::LockPath() const { return folder_ / "quarnel.lock"; }

std::filesystem::path SingleInstance::SocketPath() const { return folder_ / "quarnel.socket"; }

QString SingleInstance::ServerName() const { return QString::fromStdString(SocketPath().string()); }

bool SingleInstance::HoldsLock() const { return lock_ >= 0; }

void SingleInstance::ReleaseLock() {
  if (lock_ >= 0) close(static_cast<int>(lock_));
  lock_ = -1;
}

InstanceRole SingleInstance::Acquire() {
  if (lock_ >= 0) return InstanceRole::kFirst;
  const int fd = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceRole::kFailed;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? InstanceRole::kSecond : InstanceRole::kFailed;
  }
  lock_ = fd;
  return InstanceRole::kFirst;
}

bool SingleInstance::SendActivation(const ActivationRequest& request, int timeoutMs) const {
  const std::string message = FormatActivationMessage(request);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = SocketPath().string();
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  // The first instance may hold the lock but not listen yet: it is still starting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      const ssize_t written = send(fd, message.data(), message.size(), MSG_NOSIGNAL);
      close(fd);
      return written == static_cast<ssize_t>(message.size());
    }
    close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace quarnel
