#include "hardware/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quarnel {
namespace {

constexpr std::size_t kMaxFileSize = 1 << 20;

}  // namespace

std::optional<std::string> ReadTextFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  bool failed = false;
  while (content.size() < kMaxFileSize) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      failed = true;
      break;
    }
    if (count == 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  if (failed) return std::nullopt;
  if (content.size() > kMaxFileSize) content.resize(kMaxFileSize);
  return content;
}

std::string UnderRoot(const std::string& root, const std::string& absolutePath) {
  std::string path = root.empty() ? "/" : root;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") return absolutePath;
  return path + absolutePath;
}

}  // namespace quarnel
