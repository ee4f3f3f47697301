#include "ui/controls/image_ex.h"

#include <QPainter>

#include "ui/controls/skin.h"

namespace quarnel {

CImageEx::CImageEx(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CImageEx::SetImage(const QString& path, bool redraw) {
  image_ = SkinImage::Load(path);
  width_ = image_.width();
  height_ = image_.height();
  if (redraw) {
    update();
  }
}

void CImageEx::paintEvent(QPaintEvent*) {
  if (image_.isNull()) {
    return;
  }
  QPainter painter(this);
  image_.Draw(painter, QRect(0, 0, width_, height_));
}

}  // namespace quarnel
