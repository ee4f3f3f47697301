// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_file.h"

#include "settings/atomic_file.h"
#include "settings/ini_encoding.h"
#include "settings/write_lock.h"
#include "text/bounded_file.h"

namespace quarnel {
namespace {

// IniFile reads and writes one settings file by path. ReadValues reads it once within
// kMaxReadBytes, decodes it with DecodeIniBytes and looks up every key with FindIniValues;
// ReadValue and WriteValue are one-key wrappers over ReadValues and WriteValues. WriteValues takes
// the file's WriteLock, reads and decodes, applies the ifMissing defaults and then the entries
// with SetIniValues, and replaces the file atomically in its original encoding. An empty path
// means no file: reads report it missing and writes fail.
std::string Describe(const std::filesystem::path& path, const text::FileText& file) {
  return path.string() + ": " + text::DescribeReadFailure(file);
}

}  // namespace

IniValues IniFile::ReadValues(std::string_view section,
                              std::span<const std::string_view> keys) const {
  IniValues result;
  // Sized before any early return, so values holds one slot per key even when the file is missing
  // or refused.
  result.values.resize(keys.size());
  if (path_.empty()) {
    result.fileMissing = true;
    return result;
  }
  text::FileText file = text::ReadBoundedFile(path_, kMaxReadBytes);
  if (!file.ok()) {
    result.fileMissing = file.failure == text::ReadFailure::kMissing;
    if (!result.fileMissing) result.problem = Describe(path_, file);
    return result;
  }
  const IniText decoded = DecodeIniBytes(std::move(file.text));
  result.values = FindIniValues(decoded.text, section, keys);
  for (auto& value : result.values) {
    // resize counts bytes: a value "abcdefghijkl" comes out as "abcdefghi".
    if (value && value->size() > kMaxValueLength) value->resize(kMaxValueLength);
  }
  return result;
}

std::string IniFile::ReadValue(std::string_view section, std::string_view key) const {
  // The one-key span gives one slot; a missing key or file becomes an empty string.
  return ReadValues(section, std::span(&key, 1)).values.front().value_or(std::string());
}

bool IniFile::WriteValue(std::string_view section, std::string_view key, std::string_view text,
                         std::string* problem) const {
  const IniEntry entry{key, text};
  return WriteValues(section, std::span(&entry, 1), problem);
}

bool IniFile::WriteValues(std::string_view section, std::span<const IniEntry> entries,
                          std::string* problem, std::span<const IniEntry> ifMissing) const {
  auto fail = [problem](std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return false;
  };
  if (path_.empty()) return fail("no settings file");
  std::string lockProblem;
  // The lock lives until the function returns, covering the read, the edit and the replacement.
  const WriteLock lock = WriteLock::Acquire(path_, lockProblem);
  if (!lock.ok()) return fail(lockProblem);
  text::FileText file = text::ReadBoundedFile(path_, kMaxReadBytes);
  // A file that exists but cannot be read (or is a FIFO, a device, a folder, or far too
  // large) must not be replaced by one holding only our keys.
  if (!file.ok() && file.failure != text::ReadFailure::kMissing) {
    return fail(Describe(path_, file) + "; it is left as it is");
  }
  IniText edited = DecodeIniBytes(std::move(file.text));
  if (!ifMissing.empty()) {
    std::vector<std::string_view> keys;
    for (const IniEntry& entry : ifMissing) keys.push_back(entry.key);
    const auto present = FindIniValues(edited.text, section, keys);
    std::vector<IniEntry> lacking;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // An empty value counts as lacking too, so a key left as "" is refilled, while a key with
      // text is left alone.
      if (!present[i] || present[i]->empty()) lacking.push_back(ifMissing[i]);
    }
    if (!lacking.empty()) edited.text = SetIniValues(edited.text, section, lacking);
  }
  // Applied after the defaults, so a key given in both ends with the value from entries.
  edited.text = SetIniValues(edited.text, section, entries);
  const ReplaceResult replaced = ReplaceFileAtomically(path_, EncodeIniText(edited));
  // On failure fail() stores replaced.problem and the expression yields false.
  return replaced.written || fail(replaced.problem);
}

}  // namespace quarnel
