#include "settings/ini_file.h"

#include "settings/atomic_file.h"
#include "text/bounded_file.h"

namespace quarnel {

std::string IniFile::ReadValue(std::string_view section, std::string_view key) const {
  if (path_.empty()) return {};
  const text::FileText file = text::ReadBoundedFile(path_, kMaxReadBytes);
  if (!file.ok()) return {};
  std::string value = FindIniValue(file.text, section, key).value_or(std::string());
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
  text::FileText file = text::ReadBoundedFile(path_, kMaxReadBytes);
  // A file that exists but cannot be read (or is a FIFO, a device, a folder, or far too
  // large) must not be replaced by one holding only our keys.
  if (!file.ok() && file.failure != text::ReadFailure::kMissing) return false;
  return ReplaceFileAtomically(path_, SetIniValues(file.text, section, entries));
}

}  // namespace quarnel
