// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file replacements that never leave a partial file behind and never change whose a
// file is.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quarnel {

// Far above any settings or desktop file a person writes; anything larger is refused.
inline constexpr std::size_t kMaxReadBytes = 16u << 20;

struct ReplaceResult {
  bool written = false;
  std::string problem;  // why not, for the user, naming the file; empty when written
};

// The file a write to `path` lands on: `path` itself, or the end of its chain of symbolic
// links (a dotfile manager's link into a repository). Empty with `problem` set when the chain
// loops or is too long.
std::filesystem::path ResolveWriteTarget(const std::filesystem::path& path, std::string& problem);

// Replaces `path` with `contents`: a temporary file in the target's folder is written, synced
// and renamed over the target, then the folder is synced, so a reader (or the next start
// after a crash or power loss) sees either the old file or the new one, whole.
//
// A symbolic link stays: its target is replaced, in the target's folder. Missing folders are
// created for `path` itself, never through a link (a dangling link into a folder that does
// not exist is refused). An existing target keeps its mode, owner and group; when this
// process cannot give the new file the same owner and group (the file is someone else's),
// nothing is changed and the write is refused. A target that is not a regular file is
// refused too. A new file gets `newFileMode` less the umask.
//
// On Windows the temporary file is flushed (FlushFileBuffers), given the old file's
// attributes, owner and own permissions, and renamed over the target with MoveFileExW
// (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); a new file takes its folder's
// permissions. Another user's file whose owner this process cannot keep, a file marked
// read-only, a device name and a symbolic link or junction are refused. Another program
// holding the file open without sharing it delays the write for up to a second before it is
// refused.
ReplaceResult ReplaceFileAtomically(
    const std::filesystem::path& path, std::string_view contents,
    std::filesystem::perms newFileMode = std::filesystem::perms(0644));

// Removes the temporary files (".NAME.PID.N.tmp") that writers of `path`'s target left when
// they were killed mid-write: only this user's (on Windows: owned by this user's default
// owner), and only of processes that no longer exist.
void RemoveStaleTemporaryFiles(const std::filesystem::path& path);

}  // namespace quarnel
