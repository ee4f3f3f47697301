// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback_http.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quarnel::provider {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one TCP socket and closes it on destruction, so every return in LoopbackGet closes it;
// creation may leave INVALID_SOCKET, which the caller checks.
class Socket {
 public:
  Socket() : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
  ~Socket() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return socket_; }

 private:
  SOCKET socket_;
};

// Waits until the socket can be written (connected) or read, or the deadline passes.
bool Wait(SOCKET socket, bool forWrite, Clock::time_point deadline) {
  // At or past the deadline it answers false without calling select.
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(socket, &ready);
  FD_SET(socket, &failed);
  // Example: 2,500,000 microseconds left become 2 s and 500,000 microseconds.
  timeval wait{static_cast<long>(left.count() / 1000000),
               static_cast<long>(left.count() % 1000000)};
  // Winsock ignores the first argument; a failed non-blocking connect is reported in the except
  // set, hence failed.
  const int count =
      ::select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &wait);
  return count > 0 && FD_ISSET(socket, &ready) && !FD_ISSET(socket, &failed);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Decodes chunked framing: a hex size line, that many bytes and two more, until a zero size;
// "5\r\nhello\r\n0\r\n\r\n" gives "hello", and trailers are not read.
std::optional<std::string> Dechunk(std::string_view body) {
  std::string out;
  while (true) {
    const std::size_t lineEnd = body.find("\r\n");
    if (lineEnd == std::string_view::npos) return std::nullopt;
    std::size_t size = 0;
    const std::string_view sizeText = body.substr(0, lineEnd);
    const auto result =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
    // Parsing stops at the first non-hex character, so "5;x" still reads 5; a line with no hex
    // digit fails.
    if (result.ec != std::errc() || result.ptr == sizeText.data()) return std::nullopt;
    body.remove_prefix(lineEnd + 2);
    if (size == 0) return out;
    if (body.size() < size + 2) return std::nullopt;
    out.append(body.substr(0, size));
    body.remove_prefix(size + 2);
  }
}

}  // namespace

std::optional<std::string> HttpResponseBody(const std::string& response) {
  const std::size_t headerEnd = response.find("\r\n\r\n");
  if (headerEnd == std::string::npos) return std::nullopt;
  // Only the headers are lowercased, so names and values match regardless of case while the body
  // stays as sent.
  const std::string head = Lower(std::string_view(response).substr(0, headerEnd));
  // "HTTP/1.1 200 OK"
  if (head.rfind("http/1.", 0) != 0 || head.size() < 12 || head.compare(8, 4, " 200") != 0) {
    return std::nullopt;
  }
  const std::string_view body = std::string_view(response).substr(headerEnd + 4);
  // The leading CRLF keeps the status line from matching and requires the header to start a line,
  // with exactly one space before "chunked".
  if (head.find("\r\ntransfer-encoding: chunked") != std::string::npos) return Dechunk(body);
  if (const std::size_t at = head.find("\r\ncontent-length:"); at != std::string::npos) {
    // 17 is the length of "\r\ncontent-length:", so start points just past the colon.
    std::size_t start = at + 17;
    while (start < head.size() && head[start] == ' ') ++start;
    std::size_t length = 0;
    const auto result = std::from_chars(head.data() + start, head.data() + head.size(), length);
    if (result.ec != std::errc() || body.size() < length) return std::nullopt;
    return std::string(body.substr(0, length));
  }
  // With neither header the body is whatever followed the headers, complete only once the server
  // has closed.
  return std::string(body);
}

std::optional<std::string> LoopbackGet(unsigned short port, const std::string& path,
                                       std::chrono::milliseconds connectTimeout,
                                       std::chrono::milliseconds timeout, std::size_t maxBytes) {
  // Winsock is started once per process; the static's initialisation is thread-safe and a failure
  // is remembered for every later call.
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  Socket socket;
  if (socket.get() == INVALID_SOCKET) return std::nullopt;
  u_long nonBlocking = 1;
  // Non-blocking so that connect, send and recv can each be bounded by Wait instead of blocking.
  if (::ioctlsocket(socket.get(), FIONBIO, &nonBlocking) != 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ::htons(port);
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      ::WSAGetLastError() != WSAEWOULDBLOCK) {
    return std::nullopt;
  }
  // The connect has its own limit, measured from now, apart from the overall deadline.
  if (!Wait(socket.get(), true, Clock::now() + connectTimeout)) return std::nullopt;
  const std::string request = "GET " + path +
                              " HTTP/1.1\r\nHost: localhost\r\nAccept: application/json\r\n"
                              "Connection: close\r\n\r\n";
  std::size_t sent = 0;
  while (sent < request.size()) {
    const int count =
        ::send(socket.get(), request.data() + sent, static_cast<int>(request.size() - sent), 0);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
    } else if (::WSAGetLastError() != WSAEWOULDBLOCK || !Wait(socket.get(), true, deadline)) {
      return std::nullopt;
    }
  }
  std::string response;
  char buffer[16384];
  while (true) {
    const int count = ::recv(socket.get(), buffer, sizeof buffer, 0);
    if (count > 0) {
      response.append(buffer, static_cast<std::size_t>(count));
      // 4096 bytes of slack allow for the headers on top of a body of maxBytes.
      if (response.size() > maxBytes + 4096) return std::nullopt;
      // A server that keeps the connection open after the whole answer ends it too.
      if (const auto body = HttpResponseBody(response);
          body && response.find("\r\n\r\n") != std::string::npos &&
          Lower(response.substr(0, response.find("\r\n\r\n"))).find("content-length:") !=
              std::string::npos) {
        // Returning early only with Content-Length: a close-delimited body always parses and would
        // be cut short, and a chunked answer without that header waits for the close.
        return body;
      }
    } else if (count == 0) {
      // Zero means the server closed the connection normally, which ends a close-delimited answer.
      break;
    } else if (::WSAGetLastError() != WSAEWOULDBLOCK || !Wait(socket.get(), false, deadline)) {
      return std::nullopt;
    }
  }
  auto body = HttpResponseBody(response);
  if (body && body->size() > maxBytes) return std::nullopt;
  return body;
}

}  // namespace quarnel::provider
