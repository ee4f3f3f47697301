// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/skin_image.h"

#include <QFileInfo>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/controls/skin.h"

namespace quarnel {
namespace {

QString DenseName(const QString& path) {
  const QFileInfo plain(path);
  return plain.path() + QLatin1Char('/') + plain.completeBaseName() + QStringLiteral("@2x.") +
         plain.suffix();
}

}  // namespace

SkinImage::SkinImage(QImage plain) : plain_(std::move(plain)) {}

SkinImage SkinImage::Load(const QString& path) {
  SkinImage image(LoadSkinImage(path));
  // A picture that failed to load gets no dense record, so dense() returns the null image without
  // looking for a file.
  if (image.isNull()) return image;
  image.dense_ = std::make_shared<Dense>();
  image.dense_->path = DenseName(path);
  return image;
}

const QImage& SkinImage::dense() const {
  static const QImage kNone;
  if (dense_ == nullptr) return kNone;
  if (!dense_->loaded) {
    // The flag is set before decoding, so a missing or mismatched file is looked for once until
    // ReleaseDenseDrawings.
    dense_->loaded = true;
    QImage drawing = LoadSkinImage(dense_->path);
    if (!drawing.isNull() && drawing.size() == plain_.size() * 2) {
      drawing.setDevicePixelRatio(2);
      dense_->image = std::move(drawing);
      // Only successful decodes are registered. The list holds weak pointers, so a picture
      // destroyed since then simply fails to lock at release.
      Decoded().push_back(dense_);
    }
  }
  return dense_->image;
}

std::vector<std::weak_ptr<SkinImage::Dense>>& SkinImage::Decoded() {
  static std::vector<std::weak_ptr<Dense>> decoded;
  return decoded;
}

void SkinImage::ReleaseDenseDrawings() {
  for (const std::weak_ptr<Dense>& held : Decoded()) {
    if (const std::shared_ptr<Dense> dense = held.lock()) {
      dense->image = QImage();
      // With the flag cleared, the next dense() call decodes the file again.
      dense->loaded = false;
    }
  }
  Decoded().clear();
}

SkinImage SkinImage::Background(int id) { return Load(EmbeddedBackgroundPath(id)); }

const QImage& SkinImage::For(qreal pixelsPerPicturePixel) const {
  // A hair above 1 still counts as 1: rounding in transforms must not swap drawings.
  if (pixelsPerPicturePixel <= 1.01) return plain_;
  const QImage& drawing = dense();
  return drawing.isNull() ? plain_ : drawing;
}

void SkinImage::Draw(QPainter& painter, const QRectF& target) const {
  if (isNull() || target.isEmpty()) return;
  const QTransform& world = painter.worldTransform();
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  // The hypot of each transform column is the world scale along that axis, rotation included. For
  // example, an identity transform, a target at picture size and a device ratio of 1.5 give 1.5,
  // which selects the dense drawing.
  const qreal scaleX = std::hypot(world.m11(), world.m12()) * target.width() / width();
  const qreal scaleY = std::hypot(world.m21(), world.m22()) * target.height() / height();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, For(ratio * std::max(scaleX, scaleY)));
  painter.restore();
}

}  // namespace quarnel
