#include "ui/controls/button_ex.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/controls/skin.h"

namespace quarnel {

CButtonEx::CButtonEx(QWidget* parent) : QAbstractButton(parent) {
  setAutoFillBackground(false);
  // Tab reaches every button, Space and Enter press it; a click leaves the focus where it is.
  setFocusPolicy(Qt::TabFocus);
}

void CButtonEx::SetImages(const QString& normalPath, const QString& pressedPath,
                          const QString& hoverPath) {
  normalImage_ = SkinImage::Load(normalPath);
  width_ = normalImage_.width();
  height_ = normalImage_.height();
  pressedImage_ = SkinImage::Load(pressedPath);
  hoverImage_ = SkinImage::Load(hoverPath);
  setGeometry(position.x(), position.y(), width_, height_);
  update();
}

void CButtonEx::DiscardRenderings() {
  renderingsBuilt_ = false;
  for (QPixmap& rendering : renderings_) {
    rendering = QPixmap();
  }
  update();
}

void CButtonEx::BuildRenderings() {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  const std::array<const SkinImage*, 3> images = {&normalImage_, &pressedImage_, &hoverImage_};
  for (std::size_t i = 0; i < renderings_.size(); ++i) {
    // A missing picture leaves its rendering transparent: that look shows the parent only.
    QPixmap rendering(pixels.isEmpty() ? QSize(1, 1) : pixels);
    rendering.setDevicePixelRatio(ratio);
    rendering.fill(Qt::transparent);
    if (!images[i]->isNull() && !size().isEmpty()) {
      QPainter painter(&rendering);
      images[i]->Draw(painter, QRect(QPoint(0, 0), size()));
    }
    renderings_[i] = rendering;
  }
  renderingsBuilt_ = true;
}

CButtonEx::Look CButtonEx::ChooseLook() const {
  if (heldDown) {
    return Look::Pressed;
  }
  if (checkDriven) {
    if (check == 0) {
      return Look::Normal;
    }
    if (check == 1) {
      return Look::Pressed;
    }
    return current_;
  }
  if (isDown()) {
    return Look::Pressed;
  }
  return hovering_ ? Look::Hover : Look::Normal;
}

void CButtonEx::paintEvent(QPaintEvent*) {
  if (!renderingsBuilt_) {
    BuildRenderings();
  }
  current_ = ChooseLook();
  QPainter painter(this);
  painter.drawPixmap(0, 0, renderings_[static_cast<std::size_t>(current_)]);
  if (showFocus_ && hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x57, 0xB1, 0xE3), 1.5, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
  }
}

void CButtonEx::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) pressedByKey_ = true;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Taken here, so the window's own handling of the key never sees it.
    event->accept();
    pressedByKey_ = true;
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CButtonEx::mousePressEvent(QMouseEvent* event) {
  pressedByKey_ = false;
  QAbstractButton::mousePressEvent(event);
}

void CButtonEx::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  showFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
  update();
  QAbstractButton::focusInEvent(event);
}

void CButtonEx::focusOutEvent(QFocusEvent* event) {
  showFocus_ = false;
  update();
  QAbstractButton::focusOutEvent(event);
}

void CButtonEx::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CButtonEx::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace quarnel
