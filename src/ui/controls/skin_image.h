// A skin picture as its control uses it: sizes and window shapes come from the plain
// picture, while painting takes the denser drawing beside it ("name@2x.png") wherever a
// picture pixel would cover more than one pixel of the screen.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace quarnel {

class SkinImage {
 public:
  SkinImage() = default;
  // A picture without a denser drawing (an image already decoded elsewhere).
  explicit SkinImage(QImage plain);

  // LoadSkinImage on `path` and on its "@2x" name. A denser drawing that is not exactly
  // twice the plain picture's size is ignored, so a mismatched file in a user's skin
  // cannot misplace anything.
  static SkinImage Load(const QString& path);
  // The embedded background ":/quarnel/backgrounds/<id>.png" and its denser drawing.
  static SkinImage Background(int id);

  bool isNull() const { return plain_.isNull(); }
  int width() const { return plain_.width(); }
  int height() const { return plain_.height(); }
  QSize size() const { return plain_.size(); }
  const QImage& plain() const { return plain_; }
  // Null when there is none.
  const QImage& dense() const { return dense_; }

  // The drawing for a target that gives each picture pixel `pixelsPerPicturePixel` pixels
  // of the device: the denser one above 1 when there is one.
  const QImage& For(qreal pixelsPerPicturePixel) const;
  // Draws the picture stretched into target (in the painter's units), smoothly.
  void Draw(QPainter& painter, const QRectF& target) const;

 private:
  QImage plain_;
  QImage dense_;
};

}  // namespace quarnel
