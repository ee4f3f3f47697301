// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace quarnel {
namespace {

// How long a connected client has to send its complete message before it is cut off.
constexpr int kClientTimeoutMs = 1000;

// Every message starts with this head; each field after it is led by exactly one space.
constexpr std::string_view kActivationHead = "QUARNEL/1 ACTIVATE";
constexpr std::string_view kXdgTokenKey = "xdg-activation-token=";
constexpr std::string_view kStartupIdKey = "desktop-startup-id=";

// An unset variable gives an empty string, which IsValidActivationToken rejects, so that field is
// left out of the message.
std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

ActivationRequest ActivationRequestFromEnvironment() {
  return {EnvironmentText("XDG_ACTIVATION_TOKEN"), EnvironmentText("DESKTOP_STARTUP_ID")};
}

bool IsValidActivationToken(std::string_view token) {
  // More than 255 bytes is rejected before any byte is looked at.
  if (token.empty() || token.size() > kMaxActivationToken) return false;
  for (const char c : token) {
    // Printable ASCII without the space that separates fields, and without the quote and
    // backslash that startup-notification messages would have to escape.
    if (c <= ' ' || c > '~' || c == '"' || c == '\\') return false;
  }
  return true;
}

// With an xdg token "abc" and an unusable startup id this gives "QUARNEL/1 ACTIVATE
// xdg-activation-token=abc\n".
std::string FormatActivationMessage(const ActivationRequest& request) {
  std::string message(kActivationHead);
  if (IsValidActivationToken(request.xdgActivationToken)) {
    message.append(" ").append(kXdgTokenKey).append(request.xdgActivationToken);
  }
  if (IsValidActivationToken(request.desktopStartupId)) {
    message.append(" ").append(kStartupIdKey).append(request.desktopStartupId);
  }
  return message + "\n";
}

std::optional<ActivationRequest> ParseActivationMessage(std::string_view message) {
  // The 600-byte limit counts the '\n' as well.
  if (message.size() > kMaxInstanceMessage || !message.ends_with('\n')) return std::nullopt;
  message.remove_suffix(1);
  // Trailing text glued to the head, as in "QUARNEL/1 ACTIVATEX\n", fails the space test below.
  if (!message.starts_with(kActivationHead)) return std::nullopt;
  message.remove_prefix(kActivationHead.size());
  ActivationRequest request;
  bool xdgSeen = false;
  bool startupSeen = false;
  while (!message.empty()) {
    // A doubled or trailing space leaves an empty field, which matches no key and rejects the
    // message.
    if (message.front() != ' ') return std::nullopt;
    message.remove_prefix(1);
    // With no later space, npos makes the field the rest of the message.
    const std::string_view field = message.substr(0, message.find(' '));
    message.remove_prefix(field.size());
    // Each known field once; anything else makes the whole message unknown.
    if (field.starts_with(kXdgTokenKey) && !xdgSeen) {
      xdgSeen = true;
      request.xdgActivationToken = std::string(field.substr(kXdgTokenKey.size()));
      if (!IsValidActivationToken(request.xdgActivationToken)) return std::nullopt;
    } else if (field.starts_with(kStartupIdKey) && !startupSeen) {
      startupSeen = true;
      request.desktopStartupId = std::string(field.substr(kStartupIdKey.size()));
      if (!IsValidActivationToken(request.desktopStartupId)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return request;
}

SingleInstance::SingleInstance(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Stops listening before letting go of the lock, so a start in between finds nobody answering and
// waits for the lock instead of activating an object on its way out.
SingleInstance::~SingleInstance() {
  StopListening();
  ReleaseLock();
}

// Repeat calls return at once, so aboutToQuit, the code after exec and the destructor may all call
// it.
void SingleInstance::StopListening() {
  if (!server_) return;
  server_->close();
  server_.reset();
}

std::optional<InstanceRole> SingleInstance::ActivateOrTakeOver(const ActivationRequest& request,
                                                               int timeoutMs) {
  // Each round tries to connect for up to 250 ms, then tries the lock; the deadline is checked
  // only after a full round, so a timeout of 0 still tries once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // A running instance answers within a second of starting; one that is ending lets go of
    // the lock within the time it takes to darken the display and close its devices.
    if (SendActivation(request, 250)) return InstanceRole::kSecond;
    const InstanceRole role = Acquire();
    // kFirst means the running instance let go and this start takes its place; kFailed means the
    // lock cannot be taken at all.
    if (role != InstanceRole::kSecond) return role;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  }
}

bool SingleInstance::Listen(std::function<void(const ActivationRequest&)> onActivate) {
  // Only the lock holder may remove and replace the socket below.
  if (!HoldsLock()) return false;
  onActivate_ = std::move(onActivate);
  const QString path = ServerName();
  // Holding the lock means any socket file left here belongs to a crashed instance.
  QLocalServer::removeServer(path);
  server_.emplace();
  // Restricts the socket to this user's access.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // On failure no server is kept, so StopListening then has nothing to close.
  if (!server_->listen(path)) {
    server_.reset();
    return false;
  }
  // The server is the context object, so the connection ends when server_ is reset.
  QObject::connect(&*server_, &QLocalServer::newConnection, &*server_, [this] { Serve(); });
  return true;
}

void SingleInstance::Serve() {
  // One newConnection signal may stand for several queued clients, so all of them are taken here.
  while (QLocalSocket* client = server_->nextPendingConnection()) {
    QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    // A client that never finishes its message is dropped.
    QTimer::singleShot(kClientTimeoutMs, client, [client] { client->abort(); });
    // Shared, so the buffer lives as long as the readyRead connection that holds a copy of this
    // pointer, across several reads.
    auto received = std::make_shared<QByteArray>();
    QObject::connect(client, &QLocalSocket::readyRead, client, [this, client, received] {
      // Reads at most 601 bytes per call, just enough to tell that the 600-byte limit was passed.
      received->append(client->read(static_cast<qint64>(kMaxInstanceMessage + 1)));
      const qsizetype end = received->indexOf('\n');
      // Waits for more only while there is no newline and at most 600 bytes have come; 601 bytes
      // without '\n' go on with no request and are dropped.
      if (end < 0 && received->size() <= static_cast<qsizetype>(kMaxInstanceMessage)) return;
      const std::optional<ActivationRequest> request =
          end >= 0 ? ParseActivationMessage(
                         std::string_view(received->constData(), static_cast<std::size_t>(end + 1)))
                   : std::nullopt;
      // Closed before the callback runs, so each connection produces at most one activation,
      // whatever it sent afterwards.
      client->abort();
      if (request && onActivate_) onActivate_(*request);
    });
  }
}

}  // namespace quarnel
