// Whole-file replacements that never leave a partial file behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// Far above any settings or desktop file a person writes; anything larger is refused.
inline constexpr std::size_t kMaxReadBytes = 16u << 20;

// Replaces `path` with `contents`: a temporary file in the same folder is written, synced and
// renamed over the target, then the folder is synced, so a reader (or the next start after a
// crash or power loss) sees either the old file or the new one, whole. Missing folders are
// created. A symbolic link is followed so the link itself survives. A new file gets
// `newFileMode` (less the umask); an existing file keeps its mode. False when anything failed;
// the old file is then untouched.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view contents,
                           std::filesystem::perms newFileMode = std::filesystem::perms(0644));

}  // namespace quarnel
