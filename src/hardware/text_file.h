// Small whole-file reads for the inventory readers.
#pragma once

#include <optional>
#include <string>

namespace quarnel {

// The file's bytes (at most 1 MiB, enough for any sysfs, procfs or os-release file);
// nothing when it cannot be opened or read.
std::optional<std::string> ReadTextFile(const std::string& path);

// root joined with an absolute path ("/" + "/etc/os-release" gives "/etc/os-release").
std::string UnderRoot(const std::string& root, const std::string& absolutePath);

}  // namespace quarnel
