// One tray application per user: a lock file and a local socket in a folder only the user
// can enter. A second start finds the lock held, asks the first one through the socket to
// come forward, and ends.
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace quarnel {

// Short and versioned; anything else on the socket is ignored.
inline constexpr std::string_view kActivationMessage = "QUARNEL/1 ACTIVATE\n";
// A client that sends more than this without a complete message is dropped.
inline constexpr std::size_t kMaxInstanceMessage = 64;

// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter; else
// <cache>/quarnel-<host> in the user's own cache folder ($XDG_CACHE_HOME, else ~/.cache),
// created with mode 0700 and checked the same way (not a link, owned by this user, no access
// for others). Nothing when neither is safe.
std::optional<std::filesystem::path> InstanceFolder();

// Whether `folder` is a real folder owned by this user without access for group or others.
bool IsPrivateFolder(const std::filesystem::path& folder);

enum class InstanceRole { kFirst, kSecond, kFailed };

class SingleInstance {
 public:
  explicit SingleInstance(std::filesystem::path folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock (the kernel releases it when its holder dies, so a lock left by a crash
  // is free again). No Qt needed: runs before the application object exists.
  InstanceRole Acquire();

  // Second start: sends the activation message, waiting at most `timeoutMs` to connect.
  // False when no running instance listened.
  bool SendActivation(int timeoutMs = 1000) const;

  // First start, once the application object exists: replaces a socket left by a crash and
  // listens. `onActivate` runs on the UI thread for each well-formed message.
  bool Listen(std::function<void()> onActivate);
  // Removes the socket; called while the application object still exists.
  void StopListening();

  std::filesystem::path LockPath() const { return folder_ / "quarnel.lock"; }
  std::filesystem::path SocketPath() const { return folder_ / "quarnel.socket"; }

 private:
  void Serve();

  std::filesystem::path folder_;
  int lockFd_ = -1;
  std::function<void()> onActivate_;
  std::optional<QLocalServer> server_;
};

}  // namespace quarnel
