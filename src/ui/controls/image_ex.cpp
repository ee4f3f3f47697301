// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/image_ex.h"

#include <QPainter>

#include "ui/controls/skin.h"

namespace quarnel {

CImageEx::CImageEx(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
  // The control only shows a picture, so mouse events pass through to whatever lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  InstallControlAccessibility();
}

void CImageEx::SetHalfTurn(bool halfTurn) {
  // Setting the state it already has skips the repaint.
  if (halfTurn == halfTurn_) return;
  halfTurn_ = halfTurn;
  update();
}

void CImageEx::SetImage(const QString& path, bool redraw) {
  image_ = SkinImage::Load(path);
  // The sizes come from the plain picture. A picture that failed to load reports 0 x 0.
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
  if (halfTurn_) {
    // A half turn about the origin would put the picture at negative coordinates. Translating
    // first moves the picture's top-left pixel to (width_, height_), so the turned picture lands
    // back on (0, 0, width_, height_).
    painter.translate(width_, height_);
    painter.rotate(180.0);
  }
  image_.Draw(painter, QRect(0, 0, width_, height_));
}

}  // namespace quarnel
