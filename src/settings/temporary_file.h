// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files an atomic replacement writes beside its target, ".NAME.PID.N.tmp":
// named after the writing process and a per-process counter, so two programs sharing the
// folder never write into each other's file, and a later start can tell the files of
// writers that are gone. The platform part says which process this is and whether a
// writer still runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// A path in `folder` that no other writer uses, for a temporary file beside `target`.
std::filesystem::path NewTemporaryFilePath(const std::filesystem::path& folder,
                                           const std::filesystem::path& target);

// The writing process's id when `name` is one of `target`'s temporary files.
std::optional<std::uint64_t> TemporaryFileWriter(std::string_view name,
                                                 const std::filesystem::path& target);

// This process's id, as the names carry it.
std::uint64_t CurrentProcessId();

// Whether `file`, a temporary file that process `writer` wrote, may be removed: a regular
// file of this user whose writer is not this process and no longer runs.
bool LeftByGoneWriter(const std::filesystem::path& file, std::uint64_t writer);

}  // namespace quarnel
