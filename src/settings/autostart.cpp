// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/autostart.h"

#include <system_error>

#include "text/utf8_text.h"

namespace quarnel {

namespace {

// The path's text as UTF-8 on every platform; native() is a wide string on Windows.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

namespace {

// The desktop-file string type: backslash, newline and tab escaped; other control bytes
// cannot be written at all.
std::optional<std::string> EscapeDesktopString(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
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

}  // namespace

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
  return EscapeDesktopString(quoted);
}

std::optional<std::string> AutostartEntryText(const std::filesystem::path& trayExecutable,
                                              const std::filesystem::path& configDir) {
  auto exec = QuoteDesktopExec(Utf8(trayExecutable));
  if (!exec) return std::nullopt;
  if (!configDir.empty()) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(configDir, ec);
    const auto folder = ec ? std::nullopt : QuoteDesktopExec(Utf8(absolute.lexically_normal()));
    if (!folder) return std::nullopt;
    *exec += " --config-dir " + *folder;
  }
  // TryExec is a plain string, not a command line: the path with the string escapes only.
  // Once the program is uninstalled, the session skips the entry the user's settings left.
  const auto tryExec = EscapeDesktopString(Utf8(trayExecutable));
  if (!tryExec) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quarnel\n"
         "Comment=Sensor values on the USB display\n"
         "TryExec=" +
         *tryExec +
         "\n"
         "Exec=" +
         *exec +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace quarnel
