// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/autostart.h"

#include <system_error>

#include "settings/atomic_file.h"
#include "settings/config_location.h"
#include "text/utf8_text.h"

namespace quarnel {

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
  if (path.empty() || path.front() != '/' || !text::IsValidUtf8(path)) return std::nullopt;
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

bool SetAutoStart(AutoStart value, const std::filesystem::path& trayExecutable,
                  const std::filesystem::path& autostartFolder,
                  const std::filesystem::path& configDir) {
  const std::filesystem::path entry = autostartFolder / std::string(kAutostartFileName);
  if (value == AutoStart::kOn) {
    const auto text = AutostartEntryText(trayExecutable, configDir);
    return text && ReplaceFileAtomically(entry, *text).written;
  }
  if (value == AutoStart::kOff) {
    std::error_code ec;
    std::filesystem::remove(entry, ec);
    return !ec;
  }
  return true;
}

}  // namespace quarnel
