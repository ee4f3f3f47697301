// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/skin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace quarnel {
namespace {

// Set once at start-up, before any window exists, so only the UI thread ever reads it.
QString& CaptionedFolder() {
  static QString folder;
  return folder;
}

}  // namespace

void SetCaptionedPictureFolder(const QString& folder) { CaptionedFolder() = folder; }

QString CaptionedPicturePath(const QString& path) {
  if (CaptionedFolder().isEmpty()) return path;
  const QFileInfo plain(path);
  return plain.path() + QLatin1Char('/') + CaptionedFolder() + QLatin1Char('/') + plain.fileName();
}

QString EmbeddedBackgroundPath(int id) {
  return QStringLiteral(":/quarnel/backgrounds/%1.png").arg(id);
}

QImage LoadPngResource(int id) { return LoadSkinImage(EmbeddedBackgroundPath(id)); }

QImage LoadSkinImage(const QString& path) {
  // The format is forced so that a file of any other kind is refused rather than guessed,
  // and a decoding error anywhere (a truncated file) discards the partial picture.
  const QString localised = CaptionedPicturePath(path);
  const QString source = localised != path && QFileInfo::exists(localised) ? localised : path;
  // Only a regular file (or a link to one): opening a pipe would wait for a writer forever.
  if (!QFileInfo(source).isFile()) return QImage();
  QImageReader reader(source, "png");
  reader.setAutoTransform(false);
  QImage image;
  if (!reader.read(&image)) {
    return QImage();
  }
  return image;
}

void DrawBackground(QPainter& painter, const SkinImage& background) {
  // At a fractional scale factor the picture is resampled; smoothly, not by dropping pixels.
  background.Draw(painter, QRectF(0, 0, background.width(), background.height()));
}

QString ResolveSkinFolder(const QString& exeDir, const QString& dataDir) {
  const QString beside = QDir(exeDir).filePath(QStringLiteral("Resources"));
  if (QFileInfo(beside).isDir()) {
    return beside + QLatin1Char('/');
  }
  return QDir(dataDir).filePath(QStringLiteral("Resources")) + QLatin1Char('/');
}

QString SkinFolder() {
  return ResolveSkinFolder(QCoreApplication::applicationDirPath(),
                           QStringLiteral(QUARNEL_DATA_DIR));
}

}  // namespace quarnel
