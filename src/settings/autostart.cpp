#include "settings/autostart.h"

#include <system_error>

#include "settings/atomic_file.h"
#include "settings/config_location.h"

namespace quarnel {
namespace {

// Desktop entries are UTF-8; a path in another encoding has no faithful spelling there.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::filesystem::path AutostartFolder() { return ConfigHome() / "autostart"; }

std::filesystem::path RunningExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

std::filesystem::path TrayExecutableBeside(const std::filesystem::path& runningExecutable) {
  return runningExecutable.parent_path() / "quarnel";
}

std::optional<std::string> QuoteDesktopExec(std::string_view path) {
  if (path.empty() || path.front() != '/' || !IsValidUtf8(path)) return std::nullopt;
  // First the Exec quoting (the whole argument in double quotes, with ", `, $ and \ escaped,
  // and % doubled because field codes are expanded even inside quotes), then the string
  // escaping of the key's value, which readers undo before they unquote.
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (const char c : quoted) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
        escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> AutostartEntryText(const std::filesystem::path& trayExecutable,
                                              const std::filesystem::path& configDir) {
  auto exec = QuoteDesktopExec(trayExecutable.native());
  if (!exec) return std::nullopt;
  if (!configDir.empty()) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(configDir, ec);
    const auto folder = ec ? std::nullopt : QuoteDesktopExec(absolute.lexically_normal().native());
    if (!folder) return std::nullopt;
    *exec += " --config-dir " + *folder;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quarnel\n"
         "Comment=Sensor values on the USB display\n"
         "Exec=" +
         *exec +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntryExists(const std::filesystem::path& autostartFolder) {
  std::error_code ec;
  return std::filesystem::exists(autostartFolder / std::string(kAutostartFileName), ec);
}

bool SetAutoStart(std::uint8_t value, const std::filesystem::path& trayExecutable,
                  const std::filesystem::path& autostartFolder,
                  const std::filesystem::path& configDir) {
  const std::filesystem::path entry = autostartFolder / std::string(kAutostartFileName);
  if (value == 1) {
    const auto text = AutostartEntryText(trayExecutable, configDir);
    return text && ReplaceFileAtomically(entry, *text).written;
  }
  if (value == 0) {
    std::error_code ec;
    std::filesystem::remove(entry, ec);
    return !ec;
  }
  return true;
}

}  // namespace quarnel
