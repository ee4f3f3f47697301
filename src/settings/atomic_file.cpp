// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/atomic_file.h"

#include <atomic>
#include <charconv>
#include <system_error>

#include "settings/replace_target.h"
#include "settings/temporary_file.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// As the Linux kernel allows for one path lookup.
constexpr int kMaxLinkHops = 40;

// UTF-8 on every platform, so names compare the same however the folder is listed.
std::string TempPrefix(const fs::path& target) {
  // The prefix is ".NAME." built from the target's file name, so ".Setting.ini." for Setting.ini.
  const std::u8string name = target.filename().u8string();
  return "." + std::string(name.begin(), name.end()) + ".";
}

}  // namespace

// Names look like ".Setting.ini.4321.2.tmp" for the third call in process 4321; the atomic counter
// keeps two threads of one process from picking the same name.
fs::path NewTemporaryFilePath(const fs::path& folder, const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const std::string name = TempPrefix(target) + std::to_string(CurrentProcessId()) + "." +
                           std::to_string(counter.fetch_add(1)) + ".tmp";
  // The name holds the target's as UTF-8 (see TempPrefix); a narrow path would be read in
  // the ANSI code page on Windows.
  return folder / fs::path(std::u8string(name.begin(), name.end()));
}

// This is the reverse of NewTemporaryFilePath. It hands back the writer's process id only when the
// name has exactly that shape, so ".Setting.ini.4321.2.tmp" yields 4321.
std::optional<std::uint64_t> TemporaryFileWriter(std::string_view name, const fs::path& target) {
  const std::string prefix = TempPrefix(target);
  if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return std::nullopt;
  // ".NAME." PID "." N ".tmp"
  const std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  const auto dot = rest.find('.');
  // The process id must be a non-empty run of digits before the first dot after the prefix.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::uint64_t pid = 0;
  const auto [pidEnd, pidError] = std::from_chars(rest.data(), rest.data() + dot, pid);
  // Both numbers must be consumed up to their end. Zero is never a process id, so it is rejected.
  if (pidError != std::errc() || pidEnd != rest.data() + dot || pid == 0) return std::nullopt;
  unsigned counter = 0;
  const auto [counterEnd, counterError] =
      std::from_chars(rest.data() + dot + 1, rest.data() + rest.size(), counter);
  // The counter must fill the rest; an overflowing counter fails here.
  if (counterError != std::errc() || counterEnd != rest.data() + rest.size()) return std::nullopt;
  return pid;
}

fs::path ResolveWriteTarget(const fs::path& path, std::string& problem) {
  fs::path current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code ec;
    // A missing path or a status error also counts as no link, so a file not yet written is its
    // own target.
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) {
      problem = current.string() + ": " + ec.message();
      return {};
    }
    // Relative link text is resolved against the link's own folder, not the working folder.
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  problem = path.string() + ": " +
            std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
  return {};
}

ReplaceTarget PrepareReplaceTarget(const fs::path& path, std::string& problem) {
  const fs::path target = ResolveWriteTarget(path, problem);
  if (target.empty()) return {};
  // A bare file name has an empty parent; "." stands for the working folder.
  const fs::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::error_code ec;
  // Folders are created only when no link was followed.
  if (target != path) {
    if (!fs::is_directory(folder, ec)) {
      problem = path.string() + " links to " + target.string() +
                ", whose folder does not exist; it is not created through the link";
      return {};
    }
  } else {
    fs::create_directories(folder, ec);
    if (ec) {
      problem = folder.string() + ": " + ec.message();
      return {};
    }
  }
  return {target, folder};
}

// This resolves the same target as the writer, so it lists the folder where temporaries are made.
// A listing error ends the loop, and failed removals are ignored.
void RemoveStaleTemporaryFiles(const fs::path& path) {
  std::string problem;
  const fs::path target = ResolveWriteTarget(path, problem);
  if (target.empty()) return;
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec),
       end;
       !ec && it != end; it.increment(ec)) {
    const std::u8string name = it->path().filename().u8string();
    const auto writer = TemporaryFileWriter(std::string(name.begin(), name.end()), target);
    if (!writer || !LeftByGoneWriter(it->path(), *writer)) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace quarnel
