// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "settings/replace_target.h"
#include "settings/temporary_file.h"
#include "text/unique_fd.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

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

ReplaceResult Refused(std::string problem) { return {false, std::move(problem)}; }

std::string SystemError(const fs::path& path, int error) {
  return path.string() + ": " + std::strerror(error);
}

}  // namespace

ReplaceResult ReplaceFileAtomically(const fs::path& path, std::string_view contents,
                                    fs::perms newFileMode) {
  std::string problem;
  const ReplaceTarget where = PrepareReplaceTarget(path, problem);
  if (where.file.empty()) return Refused(problem);
  const fs::path& target = where.file;
  const fs::path& folder = where.folder;

  struct stat existing = {};
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return Refused(SystemError(target, errno));
  if (exists && !S_ISREG(existing.st_mode)) {
    return Refused(target.string() + ": not a regular file; it is left as it is");
  }

  // Created with O_EXCL and the requested mode, so the umask applies to a new file as usual.
  std::string temp;
  int rawFd = -1;
  for (int attempt = 0; attempt < 8 && rawFd < 0; ++attempt) {
    temp = NewTemporaryFilePath(folder, target).string();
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
    struct stat fresh = {};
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

std::uint64_t CurrentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

bool LeftByGoneWriter(const fs::path& file, std::uint64_t writer) {
  if (writer > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
  const auto pid = static_cast<pid_t>(writer);
  if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) return false;
  struct stat info = {};
  return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace quarnel
