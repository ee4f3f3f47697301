// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/button_ex.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "ui/controls/accessibility.h"
#include "ui/controls/skin.h"

namespace quarnel {

CButtonEx::CButtonEx(QWidget* parent) : QAbstractButton(parent) {
  setAutoFillBackground(false);
  // Tab reaches every button, Space and Enter press it; a click leaves the focus where it is.
  setFocusPolicy(Qt::TabFocus);
  InstallControlAccessibility();
  connect(this, &QAbstractButton::toggled, this, [this] { NotifyCheckedChanged(*this); });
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
  if (heldDown || (isCheckable() && isChecked())) {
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
  if (KeyboardFocused()) {
    // Two tones, so the mark shows on the dark background, on the blue of a switched-on
    // or selected look and on the light hover look alike.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF outer = QRectF(rect()).adjusted(1.0, 1.0, -1.0, -1.0);
    painter.setPen(QPen(QColor(0x10, 0x12, 0x1A), 2.0));
    painter.drawRoundedRect(outer, 4, 4);
    painter.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
    painter.drawRoundedRect(outer, 4, 4);
  }
}

void CButtonEx::PressFromAssistiveTechnology() {
  if (!isEnabled() || !isVisible()) return;
  lastPress_ = PressSource::kAssistive;
  // The pressed look for a moment, then the click, both from the event loop.
  animateClick();
}

void CButtonEx::PressFromKeyboard() {
  if (!isEnabled()) return;
  lastPress_ = PressSource::kKeyboard;
  click();
}

void CButtonEx::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
  // Outside a radio group (which takes them first) the arrow keys move on as Tab does.
  const bool arrow =
      key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  if ((press || arrow) && !KeyboardFocused()) {
    // A focus the window handed out is no choice of the user's: the key does nothing here
    // and goes on to the window, which keeps it.
    event->ignore();
    return;
  }
  if (press) lastPress_ = PressSource::kKeyboard;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Taken here, so the window's own handling of the key never sees it.
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CButtonEx::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !isDown()) {
    event->ignore();
    return;
  }
  QAbstractButton::keyReleaseEvent(event);
}

void CButtonEx::nextCheckState() {
  const QButtonGroup* buttons = group();
  if (buttons != nullptr && isChecked() && buttons->checkedButton() != this) {
    QAbstractButton::nextCheckState();
  }
}

void CButtonEx::mousePressEvent(QMouseEvent* event) {
  lastPress_ = PressSource::kPointer;
  QAbstractButton::mousePressEvent(event);
}

namespace {

// Focus that comes and goes with the window's activation (another window in front, a
// popup, the window hidden) is the same focus as before.
bool FollowsActivation(Qt::FocusReason reason) {
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

}  // namespace

void CButtonEx::focusInEvent(QFocusEvent* event) {
  if (!FollowsActivation(event->reason())) keyboardFocus_ = true;
  update();
  QAbstractButton::focusInEvent(event);
}

void CButtonEx::focusOutEvent(QFocusEvent* event) {
  if (!FollowsActivation(event->reason())) keyboardFocus_ = false;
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
