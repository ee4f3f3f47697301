// SPDX-License-Identifier: GPL-3.0-or-later
// One initialisation file on disk: each load reads and parses it once, each write reads,
// edits and replaces it once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_text.h"

namespace quarnel {

struct IniValues {
  // One per key asked for, cut to IniFile::kMaxValueLength; nothing for a missing key.
  std::vector<std::optional<std::string>> values;
  bool fileMissing = false;  // no file (or a link to none): the values are all missing
  std::string problem;       // the file exists but was refused or unreadable, with the reason
};

class IniFile {
 public:
  // Longest value text handed out; longer values are cut, as the original 10-character
  // buffer with its terminating NUL did.
  static constexpr std::size_t kMaxValueLength = 9;

  void SetPath(std::filesystem::path path) { path_ = std::move(path); }
  const std::filesystem::path& Path() const { return path_; }

  // The values of `keys` in `section`, from one read of the file. A FIFO, device or folder
  // in place of the file, or a file above the size cap, is refused (never waited on) and
  // reported in `problem`.
  IniValues ReadValues(std::string_view section, std::span<const std::string_view> keys) const;

  // The value's first nine characters; empty when the file, section or key is missing.
  std::string ReadValue(std::string_view section, std::string_view key) const;

  // Sets one key, creating the file, section or key when missing. The file is replaced
  // atomically, with every other line kept, in the encoding it had. False (with the reason
  // in `problem` when given) when the file could not be written; a file that exists but
  // cannot be read is never replaced.
  bool WriteValue(std::string_view section, std::string_view key, std::string_view text,
                  std::string* problem = nullptr) const;

  // Several keys in one atomic replacement: a reader sees all of them or none.
  //
  // Each key of `ifMissing` that the file lacks or holds empty goes in first and `entries`
  // over it: a file that is missing (deleted while a program ran), empty, without its
  // section or cut short (a full disk, an editor's half-written moment) becomes whole again
  // rather than holding only the changed keys.
  // The read-modify-write runs under the file's WriteLock, so two writers never undo each
  // other's change; readers take no lock (each replacement is atomic).
  bool WriteValues(std::string_view section, std::span<const IniEntry> entries,
                   std::string* problem = nullptr, std::span<const IniEntry> ifMissing = {}) const;

 private:
  std::filesystem::path path_;
};

}  // namespace quarnel
