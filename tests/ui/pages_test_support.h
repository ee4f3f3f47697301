// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "controls_test_support.h"
#include "settings/app_settings.h"
#include "settings/ini_file.h"

namespace quarnel::test {

// The skin folder the build draws: the pictures a user sees.
inline QString BuiltSkinFolder() { return QStringLiteral(QUARNEL_BIN_DIR "/Resources/"); }

inline QImage SkinPicture(const QString& name) {
  return QImage(BuiltSkinFolder() + name).convertToFormat(QImage::Format_ARGB32);
}

// A picture's pixel drawn over an opaque colour.
inline QRgb Over(QRgb top, QRgb under) {
  const int alpha = qAlpha(top);
  const auto mix = [alpha](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
  return qRgb(mix(qRed(top), qRed(under)), mix(qGreen(top), qGreen(under)),
              mix(qBlue(top), qBlue(under)));
}

// The keys of the settings section as they are in the file right now.
inline std::map<std::string, std::string> ReadKeys(const std::filesystem::path& path) {
  static constexpr std::string_view kKeys[] = {
      kKeyTemperature, kKeyAutoStart, "TFT_CTEMP",      "TFT_CFREQ", "TFT_CTRPM",
      "TFT_CPOWER",    "TFT_GTEMP",   "TFT_GFREQ",      "TFT_GTRPM", "TFT_GPOWER",
      kKeyTftOpen,     kKeyTftSpeed,  kKeyTftAnimation, kKeyTftTurn};
  IniFile ini;
  ini.SetPath(path);
  std::map<std::string, std::string> keys;
  for (std::string_view key : kKeys) {
    std::string value = ini.ReadValue(kSettingsSection, key);
    if (!value.empty()) {
      keys.emplace(key, std::move(value));
    }
  }
  return keys;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A picture of a widget for a person to look at, when QUARNEL_PAGES_RENDER_DIR names a folder.
inline void MaybeSave(QWidget& widget, const QString& name) {
  if (const char* dir = std::getenv("QUARNEL_PAGES_RENDER_DIR")) {
    widget.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
  }
}

}  // namespace quarnel::test
