// SPDX-License-Identifier: GPL-3.0-or-later
// Preview tiles: what the small display shows for one metric, as a landscape ("_H") and a
// portrait ("_V") screen, with sample values.
#include <QLinearGradient>
#include <QPainterPath>
#include <string_view>

#include "art_pieces.h"
#include "art_style.h"
#include "catalog/display_metrics.h"

namespace quarnel::art {

namespace {

// One entry yields two tiles, a landscape and a portrait, named from file plus "_H" or "_V".
struct Metric {
  const char* file;   // base name before the orientation suffix
  const char* label;  // caption on the screen
  Icon icon;
  const char* value;  // sample reading
  const char* unit;
  // Bar multiplies the groove width by this value. At 0.45 on a 200-unit groove, the fill is 90
  // units wide.
  qreal share;  // sample bar fill, 0-1
};

// Temperatures show the same sample in both units: 45 °C is 113 °F, 52 °C is 126 °F.
constexpr Metric kMetrics[] = {
    {"CTempC", QT_TRANSLATE_NOOP("Artwork", "CPU温度"), Icon::Thermometer, "45", "℃", 0.45},
    {"CTempF", QT_TRANSLATE_NOOP("Artwork", "CPU温度"), Icon::Thermometer, "113", "℉", 0.45},
    {"CFreq", QT_TRANSLATE_NOOP("Artwork", "CPU频率"), Icon::Frequency, "3600", "MHz", 0.72},
    {"CRpm", QT_TRANSLATE_NOOP("Artwork", "CPU转速"), Icon::Fan, "1250", "RPM", 0.42},
    {"CPower", QT_TRANSLATE_NOOP("Artwork", "CPU功耗"), Icon::Power, "65", "W", 0.38},
    {"GTempC", QT_TRANSLATE_NOOP("Artwork", "GPU温度"), Icon::Thermometer, "52", "℃", 0.52},
    {"GTempF", QT_TRANSLATE_NOOP("Artwork", "GPU温度"), Icon::Thermometer, "126", "℉", 0.52},
    {"GFreq", QT_TRANSLATE_NOOP("Artwork", "GPU频率"), Icon::Frequency, "1800", "MHz", 0.60},
    {"GRpm", QT_TRANSLATE_NOOP("Artwork", "GPU转速"), Icon::Fan, "1100", "RPM", 0.37},
    {"GPower", QT_TRANSLATE_NOOP("Artwork", "GPU功耗"), Icon::Power, "120", "W", 0.55},
};

// Whether a tile of this base name and unit letter ("" for none) is drawn.
constexpr bool Drawn(std::string_view tile, std::string_view letter) {
  // A name matches only when it is exactly tile followed by letter. The length test stops "CTempC"
  // from matching tile "CTemp" with letter "". For example, Drawn("CTemp", "C") gives size 6 = 5 +
  // 1, prefix "CTemp" and remainder "C", so it returns true.
  for (const Metric& metric : kMetrics) {
    const std::string_view file = metric.file;
    if (file.size() == tile.size() + letter.size() && file.substr(0, tile.size()) == tile &&
        file.substr(tile.size()) == letter) {
      return true;
    }
  }
  return false;
}
// Evaluated at compile time, this check makes the build fail if any metric in kRotationMetrics has
// no entry in kMetrics. A temperature metric must have both its "C" and "F" entries.
static_assert(
    [] {
      for (const DisplayMetric* metric : kRotationMetrics) {
        if (metric->temperature ? !Drawn(metric->tile, "C") || !Drawn(metric->tile, "F")
                                : !Drawn(metric->tile, "")) {
          return false;
        }
      }
      return true;
    }(),
    "a tile for every value of the rotation (a temperature's in both units)");

// Bezel and screen; returns the screen rectangle.
QRectF Screen(QPainter& p, QSize size) {
  const QRectF bezel(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
  p.setPen(QPen(QColor(74, 83, 107), 1.0));
  p.setBrush(QColor(13, 15, 21));
  p.drawRoundedRect(bezel, 10, 10);
  // The screen lies 5 units inside the bezel, with a smaller corner radius (6 against 10).
  const QRectF screen = bezel.adjusted(5, 5, -5, -5);
  QLinearGradient glow(screen.topLeft(), screen.bottomLeft());
  glow.setColorAt(0, QColor(27, 34, 50));
  glow.setColorAt(1, QColor(15, 18, 27));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawRoundedRect(screen, 6, 6);
  return screen;
}

// The full groove is painted as the track first. The filled part is then drawn from the left edge
// on top of it, with the same end rounding.
void Bar(QPainter& p, const QRectF& groove, qreal share) {
  p.setPen(Qt::NoPen);
  p.setBrush(kTrack);
  p.drawRoundedRect(groove, groove.height() / 2, groove.height() / 2);
  QLinearGradient fill(groove.topLeft(), groove.topRight());
  fill.setColorAt(0, kAccentDeep);
  fill.setColorAt(1, kAccent);
  p.setBrush(fill);
  QRectF part = groove;
  part.setWidth(groove.width() * share);
  p.drawRoundedRect(part, groove.height() / 2, groove.height() / 2);
}

QImage Landscape(const Metric& m) {
  QImage image = NewCanvas(kTileLandscape.width(), kTileLandscape.height());
  QPainter p(&image);
  Prepare(p);
  const QRectF s = Screen(p, kTileLandscape);
  const qreal left = s.left() + 10;
  DrawIcon(p, m.icon, QRectF(left, s.top() + 9, 15, 15), kAccent);
  const QString label = Caption(m.label);
  // The label starts at left + 20. Its width limit ends it 4 units before the screen's right edge.
  DrawText(p, label, FitFont(label, ArtFont(12), s.right() - left - 24), kTextDim, left + 20,
           s.top() + 16.5);
  const QFont valueFont = ArtFont(38, true);
  const QString value = QString::fromUtf8(m.value);
  DrawText(p, value, valueFont, Qt::white, left, s.top() + 50);
  DrawText(p, QString::fromUtf8(m.unit), ArtFont(15, true), kAccent,
           left + TextWidth(value, valueFont) + 5, s.top() + 58);
  // A 5-unit bar 14 above the screen bottom. Its width, s.width() - 20, leaves the same 10-unit
  // margin on the right as on the left.
  Bar(p, QRectF(left, s.bottom() - 14, s.width() - 20, 5), m.share);
  p.end();
  return image;
}

QImage Portrait(const Metric& m) {
  QImage image = NewCanvas(kTilePortrait.width(), kTilePortrait.height());
  QPainter p(&image);
  Prepare(p);
  const QRectF s = Screen(p, kTilePortrait);
  // Icon, label, value, unit and bar are all centred on this x.
  const qreal middle = s.center().x();
  DrawIcon(p, m.icon, QRectF(middle - 10, s.top() + 12, 20, 20), kAccent);
  const QString label = Caption(m.label);
  DrawText(p, label, FitFont(label, ArtFont(12), s.width() - 8), kTextDim, middle, s.top() + 45,
           true);
  DrawText(p, QString::fromUtf8(m.value), ArtFont(32, true), Qt::white, middle, s.top() + 84, true);
  DrawText(p, QString::fromUtf8(m.unit), ArtFont(15, true), kAccent, middle, s.top() + 114, true);
  Bar(p, QRectF(s.left() + 12, s.bottom() - 18, s.width() - 24, 5), m.share);
  p.end();
  return image;
}

}  // namespace

// Ten metrics give twenty files per directory: base_H.png from Landscape and base_V.png from
// Portrait.
void DrawMetricTiles(const QString& dir) {
  for (const Metric& m : kMetrics) {
    const QString base = dir + QLatin1Char('/') + QLatin1String(m.file);
    Save(Landscape(m), base + QStringLiteral("_H.png"));
    Save(Portrait(m), base + QStringLiteral("_V.png"));
  }
}

}  // namespace quarnel::art
