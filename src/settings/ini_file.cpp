#include "settings/ini_file.h"

#include <system_error>

#include "settings/atomic_file.h"

namespace quarnel {

std::string IniFile::ReadValue(std::string_view section, std::string_view key) const {
  if (path_.empty()) return {};
  const auto contents = ReadWholeFile(path_);
  if (!contents) return {};
  std::string value = FindIniValue(*contents, section, key).value_or(std::string());
  if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
  return value;
}

bool IniFile::WriteValue(std::string_view section, std::string_view key,
                         std::string_view text) const {
  const IniEntry entry{key, text};
  return WriteValues(section, std::span(&entry, 1));
}

bool IniFile::WriteValues(std::string_view section, std::span<const IniEntry> entries) const {
  if (path_.empty()) return false;
  std::string contents;
  if (auto existing = ReadWholeFile(path_)) {
    contents = std::move(*existing);
  } else if (std::error_code ec; std::filesystem::exists(path_, ec) || ec) {
    // A file that exists but cannot be read must not be replaced by one holding only our keys.
    return false;
  }
  return ReplaceFileAtomically(path_, SetIniValues(contents, section, entries));
}

}  // namespace quarnel
