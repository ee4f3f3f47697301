#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace quarnel {
namespace {

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A name no other writer uses: this process's id plus a per-process counter, so that two
// programs sharing the folder never write into each other's temporary file.
std::string TempName(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return "." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
         std::to_string(counter.fetch_add(1)) + ".tmp";
}

}  // namespace

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view contents,
                           std::filesystem::perms newFileMode) {
  std::error_code ec;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(path, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    target = resolved;
  }
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;

  std::optional<mode_t> keepMode;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) keepMode = existing.st_mode & 07777;

  // Created with O_EXCL and the requested mode, so the umask applies to a new file as usual.
  std::string temp;
  int rawFd = -1;
  for (int attempt = 0; attempt < 8 && rawFd < 0; ++attempt) {
    temp = (folder / TempName(target)).string();
    rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                   static_cast<mode_t>(newFileMode));
    if (rawFd < 0 && errno != EEXIST) return false;
  }
  FdCloser fd(rawFd);
  if (fd.get() < 0) return false;
  const bool written = (!keepMode || ::fchmod(fd.get(), *keepMode) == 0) &&
                       WriteAll(fd.get(), contents) && ::fsync(fd.get()) == 0 &&
                       ::close(fd.release()) == 0 && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!written) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename is durable only once the folder's entry is on disk; a failure here leaves the
  // new file in place, so it still counts as written.
  FdCloser dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

}  // namespace quarnel
