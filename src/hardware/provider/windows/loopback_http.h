// SPDX-License-Identifier: GPL-3.0-or-later
// One HTTP GET to a server on this machine's loopback interface, bounded in time and size:
// the only network use of the provider, to read what a local sensor program serves.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quarnel::provider {

// The body of a 200 answer from http://127.0.0.1:port/path (Content-Length, chunked, or up
// to the close); nothing when nobody listens, the connection is not made within
// connectTimeout (Windows retries a refused loopback connection for seconds), the answer is
// not 200, it is larger than maxBytes, or the whole exchange takes longer than timeout.
std::optional<std::string> LoopbackGet(unsigned short port, const std::string& path,
                                       std::chrono::milliseconds connectTimeout,
                                       std::chrono::milliseconds timeout, std::size_t maxBytes);

// The body of a whole HTTP/1.x response; nothing unless its status is 200 and its body is
// complete. Pure, so the framing is tested apart from the sockets.
std::optional<std::string> HttpResponseBody(const std::string& response);

}  // namespace quarnel::provider
