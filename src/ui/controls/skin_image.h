// SPDX-License-Identifier: GPL-3.0-or-later
// A skin picture as its control uses it: sizes and window shapes come from the plain
// picture, while painting takes the denser drawing beside it ("name@2x.png") wherever a
// picture pixel would cover more than one pixel of the screen.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace quarnel {

class SkinImage {
 public:
  SkinImage() = default;
  // A picture without a denser drawing (an image already decoded elsewhere).
  explicit SkinImage(QImage plain);

  // LoadSkinImage on `path`; its "@2x" drawing is decoded only when a screen first needs
  // it, since a dense drawing holds four times the pixels and a screen at 1x never paints
  // one. A denser drawing that is not exactly twice the plain picture's size is ignored, so
  // a mismatched file in a user's skin cannot misplace anything. Copies share the dense
  // drawing once it is decoded.
  static SkinImage Load(const QString& path);
  // The embedded background ":/quarnel/backgrounds/<id>.png" and its denser drawing.
  static SkinImage Background(int id);

  bool isNull() const { return plain_.isNull(); }
  int width() const { return plain_.width(); }
  int height() const { return plain_.height(); }
  QSize size() const { return plain_.size(); }
  const QImage& plain() const { return plain_; }
  // Null when there is none; decodes it on the first call.
  const QImage& dense() const;
  // Whether the dense drawing has been looked for yet.
  bool denseLoaded() const { return dense_ == nullptr || dense_->loaded; }

  // The drawing for a target that gives each picture pixel `pixelsPerPicturePixel` pixels
  // of the device: the denser one above 1 when there is one.
  const QImage& For(qreal pixelsPerPicturePixel) const;
  // Draws the picture stretched into target (in the painter's units), smoothly.
  void Draw(QPainter& painter, const QRectF& target) const;

  // Forgets every dense drawing decoded so far, of every picture (a window hidden for long
  // need not hold them: the main window's alone is 10 MB); the next paint that needs one
  // decodes it again. On the UI thread, between paints.
  static void ReleaseDenseDrawings();

 private:
  struct Dense {
    QString path;
    bool loaded = false;
    QImage image;
  };

  // The dense drawings decoded since they were last released.
  static std::vector<std::weak_ptr<Dense>>& Decoded();

  QImage plain_;
  // Null for a picture that has no dense name to look for.
  std::shared_ptr<Dense> dense_;
};

}  // namespace quarnel
