// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/static_ex.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/controls/skin_font.h"

namespace quarnel {

CStaticEx::CStaticEx(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  InstallControlAccessibility();
}

void CStaticEx::SetFont(const QString& family, double points) {
  font_.reset();
  const QString resolved = ResolveFontFamily(family);
  if (resolved.isEmpty() || !(points > 0.0) || points > 1000.0) {
    return;
  }
  font_ = FontForPoints(resolved, points, false, *this);
  points_ = points;
}

void CStaticEx::SetElide(bool elide) {
  elide_ = elide;
  // The tooltip needs the pointer; a label without one lets it through to its parent.
  setAttribute(Qt::WA_TransparentForMouseEvents, !elide);
  UpdateToolTip();
}

QFont CStaticEx::CurrentFont() const {
  return FontForPoints(font_->family(), points_, false, *this);
}

QString CStaticEx::DrawnText() const {
  if (!elide_ || !font_) return text_;
  // Right-aligned text starts wherever it fits; the whole width is its room.
  const double start = TextAlign == 2 ? 0.0 : originX;
  const double room = static_cast<double>(layoutWidth) - start - 2.0 * TextPadding(points_);
  return QFontMetricsF(CurrentFont()).elidedText(text_, Qt::ElideRight, room);
}

void CStaticEx::UpdateToolTip() {
  const bool shortened = elide_ && DrawnText() != text_;
  setToolTip(shortened ? text_ : QString());
}

void CStaticEx::SetText(const QString& text, const QString& spoken) {
  const bool changed = text != text_ || spoken != spoken_;
  text_ = text;
  spoken_ = spoken;
  UpdateToolTip();
  if (changed) NotifyReadoutChanged(this);
  if (text_ == shownText_ || !isVisible()) {
    return;
  }
  repaint();
  shownText_ = text_;
}

void CStaticEx::paintEvent(QPaintEvent*) {
  if (!font_ || !brush_ || text_.isEmpty()) {
    return;
  }
  const QFont font = CurrentFont();
  const QFontMetricsF metrics(font);
  const double padding = TextPadding(points_);
  const QString drawn = DrawnText();
  if (TextAlign == 2) {
    const double boundingWidth = metrics.horizontalAdvance(drawn) + 2.0 * padding;
    originX = static_cast<float>(layoutWidth - boundingWidth);
    originY = 0.0f;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(QPen(*brush_, 1.0));
  // A single drawText at a baseline point never wraps; the widget's own clip cuts the rest.
  painter.drawText(QPointF(originX + padding, originY + metrics.ascent()), drawn);
}

}  // namespace quarnel
