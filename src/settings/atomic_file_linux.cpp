// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "text/unique_fd.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// As the kernel allows for one path lookup.
constexpr int kMaxLinkHops = 40;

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

std::string TempPrefix(const fs::path& target) { return "." + target.filename().string() + "."; }

// A name no other writer uses: this process's id plus a per-process counter, so that two
// programs sharing the folder never write into each other's temporary file.
std::string TempName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  return TempPrefix(target) + std::to_string(::getpid()) + "." +
         std::to_string(counter.fetch_add(1)) + ".tmp";
}

ReplaceResult Refused(std::string problem) { return {false, std::move(problem)}; }

std::string SystemError(const fs::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

}  // namespace

fs::path ResolveWriteTarget(const fs::path& path, std::string& problem) {
  fs::path current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) {
      problem = SystemError(current, ec.value());
      return {};
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  problem = path.string() + ": " + std::strerror(ELOOP);
  return {};
}

ReplaceResult ReplaceFileAtomically(const fs::path& path, std::string_view contents,
                                    fs::perms newFileMode) {
  std::string problem;
  const fs::path target = ResolveWriteTarget(path, problem);
  if (target.empty()) return Refused(problem);
  const bool throughLink = target != path;
  const fs::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::error_code ec;
  if (throughLink) {
    if (!fs::is_directory(folder, ec)) {
      return Refused(path.string() + " links to " + target.string() +
                     ", whose folder does not exist; it is not created through the link");
    }
  } else {
    fs::create_directories(folder, ec);
    if (ec) return Refused(SystemError(folder, ec.value()));
  }

  struct stat existing {};
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return Refused(SystemError(target, errno));
  if (exists && !S_ISREG(existing.st_mode)) {
    return Refused(target.string() + ": not a regular file; it is left as it is");
  }

  // Created with O_EXCL and the requested mode, so the umask applies to a new file as usual.
  std::string temp;
  int rawFd = -1;
  for (int attempt = 0; attempt < 8 && rawFd < 0; ++attempt) {
    temp = (folder / TempName(target)).string();
    rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                   static_cast<mode_t>(newFileMode));
    // Named after the file the user knows, not the temporary one: the reason (read-only,
    // no permission) is the folder's, but what was not saved is the file.
    if (rawFd < 0 && errno != EEXIST) return Refused(SystemError(target, errno));
  }
  text::UniqueFd fd(rawFd);
  if (fd.get() < 0) return Refused(SystemError(target, EEXIST));
  auto discard = [&](std::string why) {
    ::close(fd.release());
    ::unlink(temp.c_str());
    return Refused(std::move(why));
  };

  if (exists) {
    // The new file must be the old one's in every way a reader can tell: a group-readable
    // file of another group or another user's file is never turned into one of ours.
    struct stat fresh {};
    if (::fstat(fd.get(), &fresh) != 0) return discard(SystemError(temp, errno));
    if ((fresh.st_uid != existing.st_uid || fresh.st_gid != existing.st_gid) &&
        ::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
      return discard(target.string() + " belongs to user " + std::to_string(existing.st_uid) +
                     ", group " + std::to_string(existing.st_gid) +
                     ", which this program cannot keep; the file is left unchanged");
    }
    if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
      return discard(SystemError(target, errno));
    }
  }
  if (!WriteAll(fd.get(), contents) || ::fsync(fd.get()) != 0) {
    return discard(SystemError(target, errno));
  }
  if (::close(fd.release()) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return Refused(SystemError(target, error));
  }
  // The rename is durable only once the folder's entry is on disk; a failure here leaves the
  // new file in place, so it still counts as written.
  text::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {true, {}};
}

void RemoveStaleTemporaryFiles(const fs::path& path) {
  std::string problem;
  const fs::path target = ResolveWriteTarget(path, problem);
  if (target.empty()) return;
  const std::string prefix = TempPrefix(target);
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec),
       end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    // ".NAME." PID "." N ".tmp"
    const std::string_view rest =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0) continue;
    pid_t pid = 0;
    const auto [pidEnd, pidError] = std::from_chars(rest.data(), rest.data() + dot, pid);
    if (pidError != std::errc() || pidEnd != rest.data() + dot || pid <= 0) continue;
    unsigned counter = 0;
    const auto [counterEnd, counterError] =
        std::from_chars(rest.data() + dot + 1, rest.data() + rest.size(), counter);
    if (counterError != std::errc() || counterEnd != rest.data() + rest.size()) continue;
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid()) {
      continue;
    }
    ::unlink(it->path().c_str());
  }
}

}  // namespace quarnel
