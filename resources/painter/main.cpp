// SPDX-License-Identifier: GPL-3.0-or-later
// Draws every skin picture, the six window backgrounds and the program icon (a PNG, and an
// .ico for Windows); then, with each translation, the pictures that carry captions once
// more into the folders' subfolders named by the language's code ("en"). Pictures and
// backgrounds are drawn twice: at one pixel per unit and, for dense screens, at two
// ("name@2x.png").
//   quarnel-artwork SKIN_DIR BACKGROUND_DIR ICON_SVG ICON_DIR CODE=QM...
// Needs a Qt platform (the build runs it with QT_QPA_PLATFORM=offscreen) for the fonts.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTranslator>

#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "art_pieces.h"
#include "art_style.h"

namespace {

bool MakeFolder(const QString& path) {
  if (QDir().mkpath(path)) return true;
  std::fprintf(stderr, "quarnel-artwork: cannot create %s\n", qPrintable(path));
  return false;
}

QImage RenderIcon(QSvgRenderer& renderer, int size) {
  QImage icon = quarnel::art::NewCanvas(size, size);
  QPainter painter(&icon);
  quarnel::art::Prepare(painter);
  renderer.render(&painter);
  painter.end();
  return icon;
}

void PutLittleEndian(QByteArray& out, quint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The icon for Windows (the executable's resource, the Start menu's shortcut): each size
// drawn from the drawing itself rather than shrunk from the large one, so small sizes stay
// sharp, and stored as PNG, which every Windows since Vista reads inside an .ico.
bool WriteWindowsIcon(QSvgRenderer& renderer, const QString& path) {
  constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
  constexpr int kCount = static_cast<int>(std::size(kSizes));
  QByteArray header;
  QByteArray images;
  PutLittleEndian(header, 0, 2);  // reserved
  PutLittleEndian(header, 1, 2);  // an icon, not a cursor
  PutLittleEndian(header, kCount, 2);
  const int firstImage = 6 + 16 * kCount;
  for (const int size : kSizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!RenderIcon(renderer, size).save(&buffer, "PNG")) return false;
    header.append(static_cast<char>(size >= 256 ? 0 : size));  // 0 stands for 256
    header.append(static_cast<char>(size >= 256 ? 0 : size));
    PutLittleEndian(header, 0, 2);   // no palette, reserved
    PutLittleEndian(header, 1, 2);   // planes
    PutLittleEndian(header, 32, 2);  // bits per pixel
    PutLittleEndian(header, static_cast<quint32>(png.size()), 4);
    PutLittleEndian(header, static_cast<quint32>(firstImage + images.size()), 4);
    images.append(png);
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(header + images) != header.size() + images.size()) {
    std::fprintf(stderr, "quarnel-artwork: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

bool DrawIcon(const QString& svgPath, const QString& outputDir) {
  QSvgRenderer renderer(svgPath);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "quarnel-artwork: cannot read %s\n", qPrintable(svgPath));
    return false;
  }
  quarnel::art::Save(RenderIcon(renderer, 256), outputDir + QStringLiteral("/quarnel.png"));
  return WriteWindowsIcon(renderer, outputDir + QStringLiteral("/quarnel.ico"));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() < 5) {
    std::fprintf(stderr,
                 "usage: quarnel-artwork SKIN_DIR BACKGROUND_DIR ICON_SVG ICON_DIR CODE=QM...\n");
    return 2;
  }
  const QString& skin = args[1];
  const QString& backgrounds = args[2];
  if (!MakeFolder(skin) || !MakeFolder(backgrounds) || !MakeFolder(args[4])) return 1;
  // One translation per language: its code names its subfolders.
  std::vector<std::pair<QString, std::unique_ptr<QTranslator>>> translations;
  for (qsizetype i = 5; i < args.size(); ++i) {
    const qsizetype equals = args[i].indexOf(QLatin1Char('='));
    const QString code = args[i].left(equals);
    auto translation = std::make_unique<QTranslator>();
    if (equals <= 0 || !translation->load(args[i].mid(equals + 1))) {
      std::fprintf(stderr, "quarnel-artwork: cannot read the translation %s\n",
                   qPrintable(args[i]));
      return 1;
    }
    if (!MakeFolder(skin + QLatin1Char('/') + code) ||
        !MakeFolder(backgrounds + QLatin1Char('/') + code)) {
      return 1;
    }
    translations.emplace_back(code, std::move(translation));
  }
  quarnel::art::CjkFamily();  // fails loudly before anything is written
  const auto drawAll = [](const QString& skinDir, const QString& backgroundDir) {
    quarnel::art::DrawBackgrounds(backgroundDir);
    quarnel::art::DrawShellButtons(skinDir);
    quarnel::art::DrawDisplayPageControls(skinDir);
    quarnel::art::DrawMonitorControls(skinDir);
    quarnel::art::DrawMetricTiles(skinDir);
  };
  for (const int scale : {1, 2}) {
    quarnel::art::SetScale(scale);
    drawAll(skin, backgrounds);
    for (const auto& [code, translation] : translations) {
      QCoreApplication::installTranslator(translation.get());
      quarnel::art::SetTranslatedPass(true);
      drawAll(skin + QLatin1Char('/') + code, backgrounds + QLatin1Char('/') + code);
      quarnel::art::SetTranslatedPass(false);
      QCoreApplication::removeTranslator(translation.get());
    }
  }
  quarnel::art::SetScale(1);
  return DrawIcon(args[3], args[4]) ? 0 : 1;
}
