// SPDX-License-Identifier: GPL-3.0-or-later
// One tray application per user. A second start finds the lock held, asks the first one
// through a local socket to come forward, and ends. On Linux the lock is a file and the
// socket sits beside it, in a folder only the user can enter; on Windows the lock is a named
// mutex of the user's session and the socket a named pipe only the user may open.
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// Short and versioned; anything else on the socket is ignored. The bare message may carry
// the second start's activation tokens as fields:
//   QUARNEL/1 ACTIVATE[ xdg-activation-token=T][ desktop-startup-id=I]\n
inline constexpr std::string_view kActivationMessage = "QUARNEL/1 ACTIVATE\n";
// Longer tokens, or tokens with bytes outside printable ASCII, a space, '"' or '\', are
// not passed on (the activation still is).
inline constexpr std::size_t kMaxActivationToken = 255;
// A client that sends more than this without a complete message is dropped.
inline constexpr std::size_t kMaxInstanceMessage = 600;

// What a desktop gave the second start so that the window it raises may take the focus:
// XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID (startup notification) on X11.
struct ActivationRequest {
  std::string xdgActivationToken;
  std::string desktopStartupId;
  bool operator==(const ActivationRequest&) const = default;
};

// The tokens of this process's environment.
ActivationRequest ActivationRequestFromEnvironment();
// Whether a token may travel in a message.
bool IsValidActivationToken(std::string_view token);
// The message for `request`; tokens that are not valid are left out.
std::string FormatActivationMessage(const ActivationRequest& request);
// One message up to and including its '\n'; nothing when it is not a well-formed one.
std::optional<ActivationRequest> ParseActivationMessage(std::string_view message);

// Linux: $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter; else
// <cache>/quarnel-<host> in the user's own cache folder ($XDG_CACHE_HOME, else ~/.cache),
// created with mode 0700 and checked the same way (not a link, owned by this user, no access
// for others). Nothing when neither is safe. Windows: an empty path, since the mutex and
// the pipe have names of their own in the session's namespace.
std::optional<std::filesystem::path> InstanceFolder();

// Whether `folder` is a real folder owned by this user without access for group or others
// (Linux).
bool IsPrivateFolder(const std::filesystem::path& folder);

enum class InstanceRole { kFirst, kSecond, kFailed };

class SingleInstance {
 public:
  explicit SingleInstance(std::filesystem::path folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock (the system releases it when its holder dies, so a lock left by a crash
  // is free again). No Qt needed: runs before the application object exists.
  InstanceRole Acquire();

  // Second start: sends the activation message with `request`'s tokens, waiting at most
  // `timeoutMs` to connect. False when no running instance listened. On Windows the running
  // instance is also allowed to take the foreground (AllowSetForegroundWindow), which
  // Windows otherwise refuses a program the user is not working in.
  bool SendActivation(const ActivationRequest& request = {}, int timeoutMs = 1000) const;

  // Second start: brings the running instance forward, or takes its place when it lets go of
  // the lock (it was ending: it stops listening before it lets go). kSecond once the message
  // was delivered, kFirst once the lock is ours, kFailed when the lock cannot be taken at all;
  // nothing when neither happened within `timeoutMs` (a program that holds the lock and
  // never listens).
  std::optional<InstanceRole> ActivateOrTakeOver(const ActivationRequest& request = {},
                                                 int timeoutMs = 10000);

  // First start, once the application object exists: replaces a socket left by a crash and
  // listens. `onActivate` runs on the UI thread for each well-formed message.
  bool Listen(std::function<void(const ActivationRequest&)> onActivate);
  bool Listen(std::function<void()> onActivate) {
    return Listen([onActivate = std::move(onActivate)](const ActivationRequest&) {
      if (onActivate) onActivate();
    });
  }
  // Removes the socket; called while the application object still exists.
  void StopListening();

  // The lock file (Linux) or the mutex's name (Windows), for messages.
  std::filesystem::path LockPath() const;
  // The socket file (Linux) or the pipe's path (Windows).
  std::filesystem::path SocketPath() const;

 private:
  void Serve();
  // What QLocalServer listens on.
  QString ServerName() const;
  bool HoldsLock() const;
  void ReleaseLock();

  std::filesystem::path folder_;
  // The lock file's descriptor (Linux) or the mutex's handle (Windows); -1 while not held.
  std::intptr_t lock_ = -1;
  std::function<void(const ActivationRequest&)> onActivate_;
  std::optional<QLocalServer> server_;
};

}  // namespace quarnel
