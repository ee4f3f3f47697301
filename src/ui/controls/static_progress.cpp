// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/static_progress.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <optional>

#include "ui/controls/skin.h"
#include "ui/controls/skin_font.h"

namespace quarnel {

namespace {

constexpr double kValuePoints = 33.0;
constexpr double kCaptionPoints = 14.0;
constexpr double kUnitPoints = 12.0;
constexpr QRectF kArcRect(6.0, 6.0, 178.0, 178.0);
const QPointF kCaptionOrigin(70.0, 130.0);

struct TextPlaces {
  QPointF value;
  std::optional<QPointF> unit;
};

std::optional<TextPlaces> PlacesFor(qsizetype characters) {
  switch (characters) {
    case 1: return TextPlaces{{70, 55}, QPointF(102, 65)};
    case 2: return TextPlaces{{55, 55}, QPointF(112, 65)};
    case 3: return TextPlaces{{40, 55}, QPointF(122, 65)};
    case 4: return TextPlaces{{25, 55}, std::nullopt};
    case 5: return TextPlaces{{22, 55}, std::nullopt};
    default: return std::nullopt;
  }
}

// Draws with the line box's top-left at `origin`, as the positions above were laid out.
void DrawLine(QPainter& painter, const QFont& font, double points, const QPointF& origin,
              const QString& text) {
  if (text.isEmpty()) {
    return;
  }
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  painter.drawText(QPointF(origin.x() + TextPadding(points), origin.y() + metrics.ascent()), text);
}

QString CaptionOf(Gauge gauge) {
  return gauge == Gauge::kGpu ? QStringLiteral("GPU") : QStringLiteral("CPU");
}

}  // namespace

CStaticProgress::CStaticProgress(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  InstallControlAccessibility();
}

QString CStaticProgress::ReadoutText() const {
  if (valueText_.isEmpty()) return {};
  if (!lastUnit_) return NoReadingText();
  // Spoken as degrees: the one-character unit signs the gauge draws are read letter by
  // letter, or not at all, by some speech engines.
  return valueText_ + (ShowsFahrenheit(*lastUnit_) ? QStringLiteral(" °F") : QStringLiteral(" °C"));
}

void CStaticProgress::SetFonts(const QString& family) { family_ = ResolveFontFamily(family); }

void CStaticProgress::SetImage(const QString& path) {
  image_ = SkinImage::Load(path);
  setGeometry(position.x(), position.y(), image_.width(), image_.height());
  update();
}

void CStaticProgress::SetTemperature(Gauge which, int value, TemperatureUnit unit) {
  if (value == lastValue_ && unit == lastUnit_) {
    return;
  }
  caption_ = CaptionOf(which);
  if (ShowsFahrenheit(unit)) {
    const float fahrenheit = static_cast<float>(value * 1.8 + 32.0);
    valueText_ = QString::asprintf("%.f", static_cast<double>(fahrenheit));
    unitSymbol_ = QString(QChar(0x2109));
  } else {
    valueText_ = QString::number(value);
    unitSymbol_ = QString(QChar(0x2103));
  }
  lastValue_ = value;
  lastUnit_ = unit;
  // Any value beyond +-100 already draws a full ring; the clamp only keeps the conversion
  // defined for values far outside any temperature.
  sweep_ = static_cast<int>(std::clamp(value * 3.6, -1.0e6, 1.0e6));
  if (const auto places = PlacesFor(valueText_.size())) {
    valueOrigin_ = places->value;
    if (places->unit) {
      unitOrigin_ = *places->unit;
    }
  }
  update();
  NotifyReadoutChanged(this);
}

void CStaticProgress::SetAbsent(Gauge which) {
  caption_ = CaptionOf(which);
  valueText_ = QStringLiteral("--");
  unitSymbol_.clear();
  // No unit: the next temperature is shown whatever its value.
  lastValue_ = -1;
  lastUnit_.reset();
  sweep_ = 0;
  if (const auto places = PlacesFor(valueText_.size())) valueOrigin_ = places->value;
  update();
  NotifyReadoutChanged(this);
}

void CStaticProgress::paintEvent(QPaintEvent*) {
  if (image_.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  DrawBackground(painter, image_);

  // Qt counts angles anticlockwise in sixteenths of a degree; the gauge starts at 12
  // o'clock and runs clockwise for positive values.
  QPen track(QColor::fromRgba(kTrackColor), 10.5, Qt::SolidLine, Qt::FlatCap);
  painter.setPen(track);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(kArcRect);
  const int sweep = std::clamp(sweep_, -360, 360);
  if (sweep != 0) {
    QPen arc(QColor::fromRgba(kValueColor), 10.0, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(kArcRect, 90 * 16, -sweep * 16);
  }

  if (family_.isEmpty()) {
    return;
  }
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(Qt::white);
  DrawLine(painter, FontForPoints(family_, kValuePoints, true, *this), kValuePoints, valueOrigin_,
           valueText_);
  DrawLine(painter, FontForPoints(family_, kCaptionPoints, false, *this), kCaptionPoints,
           kCaptionOrigin, caption_);
  DrawLine(painter, FontForPoints(family_, kUnitPoints, true, *this), kUnitPoints, unitOrigin_,
           unitSymbol_);
}

}  // namespace quarnel
