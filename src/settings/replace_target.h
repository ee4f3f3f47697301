// SPDX-License-Identifier: GPL-3.0-or-later
// The first step of an atomic replacement on every platform: where the new file goes.
#pragma once

#include <filesystem>
#include <string>

namespace quarnel {

struct ReplaceTarget {
  std::filesystem::path file;    // the end of `path`'s links; empty when refused
  std::filesystem::path folder;  // file's folder ("." for a bare name); it exists
};

// Resolves `path`'s links (see ResolveWriteTarget) and makes sure the target's folder is
// there: created for `path` itself, never through a link (a dangling link into a folder that
// does not exist is refused). A refusal leaves `file` empty and says why in `problem`,
// naming the path.
ReplaceTarget PrepareReplaceTarget(const std::filesystem::path& path, std::string& problem);

}  // namespace quarnel
