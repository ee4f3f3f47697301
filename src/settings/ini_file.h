// One initialisation file on disk, read and written one key at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "settings/ini_text.h"

namespace quarnel {

class IniFile {
 public:
  // Longest value text handed out; longer values are cut, as the original 10-character
  // buffer with its terminating NUL did.
  static constexpr std::size_t kMaxValueLength = 9;

  void SetPath(std::filesystem::path path) { path_ = std::move(path); }
  const std::filesystem::path& Path() const { return path_; }

  // The value's first nine characters; empty when the file, section or key is missing.
  std::string ReadValue(std::string_view section, std::string_view key) const;

  // Sets one key, creating the file, section or key when missing. The file is replaced
  // atomically, with every other line kept. False when the file could not be written.
  bool WriteValue(std::string_view section, std::string_view key, std::string_view text) const;

  // Several keys in one atomic replacement: a reader sees all of them or none.
  bool WriteValues(std::string_view section, std::span<const IniEntry> entries) const;

 private:
  std::filesystem::path path_;
};

}  // namespace quarnel
