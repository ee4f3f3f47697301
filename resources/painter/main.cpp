// SPDX-License-Identifier: GPL-3.0-or-later
// Draws every skin picture, the six window backgrounds and the program icon; then, with
// the English translation, the pictures that carry captions once more into the folders'
// "en" subfolders. Pictures and backgrounds are drawn twice: at one pixel per unit and,
// for dense screens, at two ("name@2x.png").
//   quarnel-artwork SKIN_DIR BACKGROUND_DIR ICON_SVG ICON_DIR ENGLISH_QM
// Needs a Qt platform (the build runs it with QT_QPA_PLATFORM=offscreen) for the fonts.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTranslator>

#include <cstdio>

#include "art_pieces.h"
#include "art_style.h"

namespace {

bool MakeFolder(const QString& path) {
  if (QDir().mkpath(path)) return true;
  std::fprintf(stderr, "quarnel-artwork: cannot create %s\n", qPrintable(path));
  return false;
}

bool DrawIcon(const QString& svgPath, const QString& outputDir) {
  QSvgRenderer renderer(svgPath);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "quarnel-artwork: cannot read %s\n", qPrintable(svgPath));
    return false;
  }
  QImage icon = quarnel::art::NewCanvas(256, 256);
  QPainter painter(&icon);
  quarnel::art::Prepare(painter);
  renderer.render(&painter);
  painter.end();
  quarnel::art::Save(icon, outputDir + QStringLiteral("/quarnel.png"));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() != 6) {
    std::fprintf(stderr,
                 "usage: quarnel-artwork SKIN_DIR BACKGROUND_DIR ICON_SVG ICON_DIR ENGLISH_QM\n");
    return 2;
  }
  const QString& skin = args[1];
  const QString& backgrounds = args[2];
  const QString english = QStringLiteral("/en");
  if (!MakeFolder(skin) || !MakeFolder(backgrounds) || !MakeFolder(args[4]) ||
      !MakeFolder(skin + english) || !MakeFolder(backgrounds + english)) {
    return 1;
  }
  QTranslator translation;
  if (!translation.load(args[5])) {
    std::fprintf(stderr, "quarnel-artwork: cannot read %s\n", qPrintable(args[5]));
    return 1;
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
    QCoreApplication::removeTranslator(&translation);
    drawAll(skin, backgrounds);
    QCoreApplication::installTranslator(&translation);
    quarnel::art::SetEnglishPass(true);
    drawAll(skin + english, backgrounds + english);
    quarnel::art::SetEnglishPass(false);
  }
  QCoreApplication::removeTranslator(&translation);
  quarnel::art::SetScale(1);
  return DrawIcon(args[3], args[4]) ? 0 : 1;
}
