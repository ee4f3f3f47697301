// SPDX-License-Identifier: GPL-3.0-or-later
// The six window backgrounds. Their shapes follow the rule that a pixel belongs to the
// window exactly when its alpha is 255, so every edge that must be cut is drawn below 255.
#include <QPainterPath>

#include "art_pieces.h"
#include "art_style.h"
#include "ui/layout/version.h"

namespace quarnel::art {

namespace {

const QString kWebAddress = QStringLiteral("www.quarnel.org");

QColor WithAlpha(QColor colour, int alpha) {
  colour.setAlpha(alpha);
  return colour;
}

void Soften(QImage& image, int x, int y, int alpha) {
  QColor c = image.pixelColor(x, y);
  c.setAlpha(qMin(c.alpha(), alpha));
  image.setPixelColor(x, y, c);
}

// Lowers the alpha of one row or column (in picture units: all the pixels of the unit on a
// denser picture) so the window shape leaves it out.
void SoftenRow(QImage& image, int y, int alpha) {
  const int scale = Scale();
  for (int py = y * scale; py < (y + 1) * scale; ++py) {
    for (int x = 0; x < image.width(); ++x) Soften(image, x, py, alpha);
  }
}
void SoftenColumn(QImage& image, int x, int alpha) {
  const int scale = Scale();
  for (int px = x * scale; px < (x + 1) * scale; ++px) {
    for (int y = 0; y < image.height(); ++y) Soften(image, px, y, alpha);
  }
}

void Panel(QPainter& painter, const QRectF& box, const QColor& fill, qreal radius) {
  painter.setPen(QPen(kBorder, 1.0));
  painter.setBrush(fill);
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void SectionCaption(QPainter& painter, const QString& text, qreal x, qreal centreY) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(kAccent);
  painter.drawRoundedRect(QRectF(x - 10, centreY - 8, 3, 16), 1.5, 1.5);
  DrawText(painter, text, ArtFont(17, true), kText, x, centreY);
}

// Main window: 1051 x 601, shown 1049 x 600. Row 0, column 0, column 1050 and the last
// row (below the window) lie outside the rounded shape.
QImage MainBackground() {
  QImage image = NewCanvas(1051, 601);
  QPainter painter(&image);
  Prepare(painter);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(1, 1, 1049, 599), 12, 12);
  painter.fillPath(shape, kField);
  painter.setClipPath(shape);
  DrawWaves(painter, QRectF(0, 250, 1051, 351), WithAlpha(Qt::white, 16), 7, 0.4);
  DrawWaves(painter, QRectF(420, -40, 631, 180), WithAlpha(Qt::white, 10), 4, 2.1);

  DrawLogo(painter, QPointF(30, 22), 36, Qt::white, kAccent);
  painter.setPen(QPen(WithAlpha(Qt::white, 18), 1.0));
  painter.drawLine(QPointF(30, 74.5), QPointF(1019, 74.5));

  // The pages cover the middle of this card; its rim frames them.
  Panel(painter, QRectF(places::kPage.adjusted(-8, -8, 8, 8)), kCard, 10);
  painter.setPen(QPen(WithAlpha(Qt::white, 14), 1.0));
  painter.drawLine(QPointF(218.5, 100), QPointF(218.5, 500));

  DrawText(painter, kWebAddress, ArtFont(12), kTextFaint,
           1022 - TextWidth(kWebAddress, ArtFont(12)), 568);
  painter.end();
  SoftenRow(image, 0, 0);
  SoftenColumn(image, 0, 0);
  SoftenColumn(image, 1050, 0);
  SoftenRow(image, 600, 0);
  return image;
}

// Monitor page: two panels, CPU left and GPU right, with the four row captions of each.
QImage MonitorBackground() {
  QImage image = NewCanvas(720, 421);
  image.fill(kCard);
  QPainter painter(&image);
  Prepare(painter);
  static const Icon kIcons[4] = {Icon::Load, Icon::Frequency, Icon::Fan, Icon::Power};
  static const char* const kCaptions[4] = {
      QT_TRANSLATE_NOOP("Artwork", "负载"), QT_TRANSLATE_NOOP("Artwork", "频率"),
      QT_TRANSLATE_NOOP("Artwork", "转速"), QT_TRANSLATE_NOOP("Artwork", "功耗")};
  for (const int offset : {0, 400}) {
    Panel(painter, QRectF(offset + 8, 8, 304, 404), kPanel, 12);
    for (int row = 0; row < 4; ++row) {
      const int y = MonitorCaptionY(row);
      DrawIcon(painter, kIcons[row], QRectF(offset + 25, y - 8, 16, 16), kAccent);
      DrawText(painter, Caption(kCaptions[row]), ArtFont(14), kTextDim, offset + 48, y);
    }
  }
  painter.end();
  SoftenRow(image, 0, 150);
  SoftenColumn(image, 0, 150);
  SoftenColumn(image, 719, 150);
  return image;
}

// Information page: eight rows; the program writes captions and values at the rows' tops.
QImage InformationBackground() {
  QImage image = NewCanvas(718, 420);
  image.fill(kCard);
  QPainter painter(&image);
  Prepare(painter);
  Panel(painter, QRectF(8, 8, 702, 404), kPanel, 12);
  for (int row = 0; row < places::kInfoRows; ++row) {
    const qreal top = places::InfoRowTop(row);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    painter.drawRoundedRect(QRectF(14, top + 5, 3, 15), 1.5, 1.5);
    if (row < places::kInfoRows - 1) {
      painter.setPen(QPen(WithAlpha(Qt::white, 16), 1.0));
      painter.drawLine(QPointF(22, top + 37.5), QPointF(696, top + 37.5));
    }
  }
  painter.setPen(QPen(WithAlpha(Qt::white, 22), 1.0));
  painter.drawLine(QPointF(150.5, 26), QPointF(150.5, 394));
  painter.end();
  return image;
}

// Settings popup: one flat colour; the top row, bottom row and left column are half
// transparent, so its shape is the 82 x 99 rectangle from (1, 1).
QImage SettingsBackground() {
  QImage image = NewCanvas(83, 101);
  image.fill(kSlate);
  {
    QPainter painter(&image);
    painter.setPen(QPen(WithAlpha(Qt::white, 20), 1.0));
    painter.drawLine(QPointF(5, 50.5), QPointF(77, 50.5));
  }
  SoftenRow(image, 0, 110);
  SoftenRow(image, 100, 110);
  SoftenColumn(image, 0, 110);
  return image;
}

// Version window: 430 x 261 with rounded corners; rows 0 and 260 are outside the shape.
QImage VersionBackground() {
  QImage image = NewCanvas(430, 261);
  QPainter painter(&image);
  Prepare(painter);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 1, 430, 259), 12, 12);
  painter.fillPath(shape, kVersionField);
  painter.setClipPath(shape);
  DrawWaves(painter, QRectF(0, 110, 430, 151), WithAlpha(Qt::white, 20), 5, 1.2);
  const QColor darkGrey(46, 53, 69);
  DrawLogo(painter, QPointF(24, 20), 30, darkGrey, darkGrey);

  const QFont versionFont = ArtFont(34, true);
  const QString version = QStringLiteral("V") + QString::fromLatin1(kVersionText);
  DrawText(painter, version, versionFont, Qt::white, 40, 112);
  DrawText(painter, Caption(QT_TRANSLATE_NOOP("Artwork", "版本")), ArtFont(22), Qt::white,
           40 + TextWidth(version, versionFont) + 12, 114);
  DrawText(painter,
           Caption(QT_TRANSLATE_NOOP("Artwork", "Copyright © 2026 Quarnel. 保留所有权利。")),
           ArtFont(13), WithAlpha(Qt::white, 225), 40, 156);
  DrawText(painter, kWebAddress, ArtFont(12), darkGrey, 406 - TextWidth(kWebAddress, ArtFont(12)),
           236);
  painter.end();
  SoftenRow(image, 0, 0);
  SoftenRow(image, 260, 0);
  return image;
}

// Display configuration page: opaque, no alpha channel. The panes, boxes and strips sit
// exactly where the page's controls go.
QImage DisplayBackground() {
  QImage image = NewCanvas(720, 421, QImage::Format_RGB32);
  image.fill(kCard);
  QPainter painter(&image);
  Prepare(painter);
  // Left pane: caption, tabs above the inner box, label picture and switches inside it.
  Panel(painter, QRectF(2, 2, 319, 344), kPanel, 10);
  SectionCaption(painter, Caption(QT_TRANSLATE_NOOP("Artwork", "显示")), 24, 30);
  Panel(painter, QRectF(7, 73, 309, 225), kInset, 8);
  static const Icon kIcons[4] = {Icon::Thermometer, Icon::Frequency, Icon::Fan, Icon::Power};
  for (int row = 0; row < 4; ++row) {
    DrawIcon(painter, kIcons[row], QRectF(40, SwitchRowY(row) - 10, 20, 20), kAccent);
    if (row < 3) {
      const qreal y = (SwitchRowY(row) + SwitchRowY(row + 1)) / 2.0 + 0.5;
      painter.setPen(QPen(WithAlpha(Qt::white, 14), 1.0));
      painter.drawLine(QPointF(22, y), QPointF(300, y));
    }
  }
  // Right pane: caption, the preview box with a faint dot grid, room for two buttons.
  Panel(painter, QRectF(400, 2, 319, 344), kPanel, 10);
  SectionCaption(painter, Caption(QT_TRANSLATE_NOOP("Artwork", "预览")), 422, 30);
  Panel(painter, QRectF(405, 73, 309, 225), kInset, 8);
  painter.setPen(Qt::NoPen);
  painter.setBrush(WithAlpha(Qt::white, 16));
  for (int y = 85; y < 290; y += 12) {
    for (int x = 417; x < 705; x += 12) painter.drawEllipse(QPointF(x, y), 0.9, 0.9);
  }
  // Bottom strips: the master switch and the speed segments sit to the right of these.
  Panel(painter, QRectF(2, 352, 319, 65), kPanel, 10);
  DrawIcon(painter, Icon::Switch, QRectF(44, kStripCentreY - 11, 22, 22), kAccent);
  // The strips' captions end before the master switch and the speed segments.
  const QString cycle = Caption(QT_TRANSLATE_NOOP("Artwork", "切换开关"));
  DrawText(painter, cycle, FitFont(cycle, ArtFont(15), places::kMasterSwitch.x() - 78 - 8), kText,
           78, kStripCentreY);
  Panel(painter, QRectF(400, 352, 319, 65), kPanel, 10);
  DrawIcon(painter, Icon::Speed, QRectF(432, kStripCentreY - 2 - 10, 20, 20), kAccent);
  const QString speed = Caption(QT_TRANSLATE_NOOP("Artwork", "切换速度"));
  DrawText(painter, speed,
           FitFont(speed, ArtFont(15), places::kSpeedSegments[0].x() + 400 - 462 - 8), kText, 462,
           kStripCentreY - 2);
  painter.end();
  return image;
}

}  // namespace

void DrawBackgrounds(const QString& directory) {
  Save(MainBackground(), directory + QStringLiteral("/333.png"));
  Save(MonitorBackground(), directory + QStringLiteral("/334.png"));
  Save(InformationBackground(), directory + QStringLiteral("/335.png"));
  Save(SettingsBackground(), directory + QStringLiteral("/336.png"));
  Save(VersionBackground(), directory + QStringLiteral("/337.png"));
  Save(DisplayBackground(), directory + QStringLiteral("/338.png"));
}

}  // namespace quarnel::art
