// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/slider_ex.h"

#include <QPainter>
#include <cstdint>

#include "ui/controls/skin.h"

namespace quarnel {

CSliderEx::CSliderEx(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  InstallControlAccessibility();
}

QString CSliderEx::ReadoutText() const {
  if (absent_) return NoReadingText();
  return hasValue_ ? QString::number(lastValue_) : QString();
}

void CSliderEx::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}

void CSliderEx::SetImages(const QString& trackPath, const QString& fillPath,
                          const QString& thirdPath) {
  if (!trackPath.isEmpty()) {
    track_ = SkinImage::Load(trackPath);
    fill_ = SkinImage::Load(fillPath);
    setGeometry(position.x(), position.y(), track_.width(), track_.height());
    update();
  }
  if (!thirdPath.isEmpty()) {
    third_ = SkinImage::Load(thirdPath);
  }
}

void CSliderEx::SetValue(int value) {
  // An empty range would divide by zero; such a bar takes no values.
  if (maximum_ <= minimum_ || value < minimum_ || value > maximum_) {
    return;
  }
  if (value == lastValue_ && !absent_) {
    // The fill is already right; a first value of 0 is still a value to read out.
    if (!hasValue_) {
      hasValue_ = true;
      NotifyReadoutChanged(this);
    }
    return;
  }
  // 64-bit so the product cannot overflow for any range; the quotient fits the width.
  const std::int64_t span = std::int64_t{maximum_} - minimum_;
  const std::int64_t product = std::int64_t{width()} * (std::int64_t{value} - minimum_);
  fillWidth_ = static_cast<int>(product / span);
  lastValue_ = value;
  hasValue_ = true;
  absent_ = false;
  update();
  NotifyReadoutChanged(this);
}

void CSliderEx::SetAbsent() {
  if (absent_) return;
  absent_ = true;
  hasValue_ = false;
  fillWidth_ = 0;
  update();
  NotifyReadoutChanged(this);
}

void CSliderEx::paintEvent(QPaintEvent*) {
  if (track_.isNull() || fill_.isNull()) {
    return;
  }
  QPainter painter(this);
  track_.Draw(painter, QRect(0, 0, width(), height()));
  if (fillWidth_ > 0) {
    fill_.Draw(painter, QRect(0, 0, fillWidth_, height()));
  }
}

}  // namespace quarnel
