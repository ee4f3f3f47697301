// SPDX-License-Identifier: GPL-3.0-or-later
#include "art_style.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QSet>
#include <QtMath>

#include <cstdio>
#include <cstdlib>

namespace quarnel::art {

namespace {

// Set only by SetTranslatedPass. While true, Caption fails on text the translation leaves
// unchanged, and Save skips pictures with no caption drawn.
bool translatedPass = false;
// Pixels per picture unit, used by NewCanvas for the canvas size and by Save for the "@Nx" suffix.
// It stays 1 until SetScale changes it.
int pictureScale = 1;
// Every text Caption gave, and whether one of them has been drawn since the last picture
// was saved: a caption may be made once and drawn into several pictures.
QSet<QString> captionTexts;
bool captionDrawn = false;

// Prints with the tool's prefix and exits with status 1. Being noreturn lets callers such as the
// CjkFamily lambda end without a return.
[[noreturn]] void Fail(const QString& message) {
  std::fprintf(stderr, "quarnel-artwork: %s\n", qPrintable(message));
  std::exit(1);
}

QPen Stroke(const QColor& colour, qreal width) {
  // Round caps and joins, so icon line ends and corners stay rounded at any width.
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Arrow head at the end of an arc, pointing along the direction of travel.
void ArrowHead(QPainter& painter, QPointF tip, qreal angleRadians, qreal size,
               const QColor& colour) {
  // along is the unit heading and across is it turned 90 degrees. The head's tip lies 0.55 size
  // ahead of the given point, and its base corners 0.45 behind and 0.6 to each side, so size 10
  // gives a base 12 wide.
  const QPointF along(std::cos(angleRadians), std::sin(angleRadians));
  const QPointF across(-along.y(), along.x());
  QPolygonF head;
  head << tip + along * size * 0.55 << tip - along * size * 0.45 + across * size * 0.6
       << tip - along * size * 0.45 - across * size * 0.6;
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawPolygon(head);
}

// An arc (Qt angles: degrees, counter-clockwise from 3 o'clock) ending in an arrow head
// that points along the way the arc runs.
void ArcArrow(QPainter& painter, QPointF centre, qreal radius, qreal startDeg, qreal spanDeg,
              qreal headSize, const QPen& pen) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(pen);
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  // Qt arc angles are in sixteenths of a degree, so 150 degrees is passed as 2400.
  painter.drawArc(box, qRound(startDeg * 16), qRound(spanDeg * 16));
  const qreal end = qDegreesToRadians(startDeg + spanDeg);
  const qreal sign = spanDeg < 0 ? -1.0 : 1.0;
  // Screen y grows downward, so the sine is negated to land on the end of a counter-clockwise Qt
  // angle.
  const QPointF tip = centre + QPointF(std::cos(end), -std::sin(end)) * radius;
  // The on-screen tangent at the end is (-sin, -cos) for a growing angle, flipped by the span's
  // sign. With an end at 0 degrees and a negative span, it points straight down, the way a
  // clockwise arc leaves 3 o'clock.
  const qreal heading = std::atan2(-std::cos(end) * sign, -std::sin(end) * sign);
  ArrowHead(painter, tip, heading, headSize, pen.color());
}

}  // namespace

QString CjkFamily() {
  // A function-local static, so the lookup runs on the first call only and later calls return the
  // cached name.
  static const QString family = [] {
    const QStringList installed = QFontDatabase::families();
    for (const QString& candidate :
         {QStringLiteral("思源黑体"), QStringLiteral("Noto Sans CJK SC")}) {
      // Candidates are tried in order; the first installed one wins.
      if (installed.contains(candidate)) return candidate;
    }
    Fail(
        QStringLiteral("no CJK font: install the family 思源黑体 or Noto Sans CJK SC "
                       "(Debian package fonts-noto-cjk)"));
  }();
  return family;
}

QFont ArtFont(int pixelSize, bool bold) {
  QFont font(CjkFamily());
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  // With no hinting and antialiasing preferred, glyphs follow their outlines instead of being
  // fitted to the pixel grid.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QImage NewCanvas(int width, int height, QImage::Format format) {
  // Sizes are in units times the scale, so a 24 by 24 picture at scale 2 is a 48 by 48 pixel
  // image.
  QImage image(width * pictureScale, height * pictureScale, format);
  // Painters then draw in the picture's own units, whatever the pass's scale.
  image.setDevicePixelRatio(pictureScale);
  // A new QImage's pixels are uninitialised, so the canvas is cleared before anything is drawn.
  image.fill(Qt::transparent);
  return image;
}

void SetScale(int scale) { pictureScale = scale; }
int Scale() { return pictureScale; }

void Prepare(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

qreal TextWidth(const QString& text, const QFont& font) {
  return QFontMetricsF(font).horizontalAdvance(text);
}

void DrawText(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
              qreal x, qreal centreY, bool centred) {
  const QFontMetricsF metrics(font);
  // Every code point except a space must be in the font; the message prints it as four or more hex
  // digits, so code point 0x41 shows as U+0041.
  for (const char32_t codePoint : text.toUcs4()) {
    if (codePoint != U' ' && !metrics.inFontUcs4(codePoint)) {
      Fail(QStringLiteral("font %1 has no glyph for U+%2 in \"%3\"")
               .arg(font.family())
               .arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0'))
               .arg(text));
    }
  }
  // Centre on the ink of a full-height CJK glyph so captions of different words line up.
  const QRectF ink = metrics.tightBoundingRect(QStringLiteral("国"));
  // Ink top is negative above the baseline, so for top -14 and bottom 2 the baseline goes 6 below
  // centreY, putting the ink's middle on it.
  const qreal baseline = centreY - (ink.top() + ink.bottom()) / 2.0;
  const qreal left = centred ? x - metrics.horizontalAdvance(text) / 2.0 : x;
  // Device width over its pixel ratio is the width in units, so 96 px at scale 2 gives 48.
  const qreal pictureWidth = painter.device()->width() / painter.device()->devicePixelRatioF();
  // The left edge must not be negative; on the right, half a unit of slack absorbs rounding in the
  // advance.
  if (left < 0 || left + metrics.horizontalAdvance(text) > pictureWidth + 0.5) {
    Fail(QStringLiteral("\"%1\" does not fit in its picture").arg(text));
  }
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QPointF(left, baseline), text);
  // Any text equal to a Caption result marks the current picture as captioned, which Save then
  // checks.
  if (captionTexts.contains(text)) captionDrawn = true;
}

void DrawWaves(QPainter& painter, const QRectF& area, const QColor& colour, int count,
               qreal phase) {
  // save and restore keep the clip and pen from leaking to the caller.
  painter.save();
  painter.setClipRect(area);
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < count; ++i) {
    QPainterPath path;
    // Lines are spread from 35% to 90% of the height; qMax keeps a count of 1 from dividing by
    // zero. A count of 3 puts them at 35%, 62.5% and 90%.
    const qreal base = area.top() + area.height() * (0.35 + 0.55 * i / qMax(1, count - 1));
    // Each later line is slightly taller and longer.
    const qreal amplitude = area.height() * (0.06 + 0.015 * i);
    const qreal wavelength = area.width() * (0.9 + 0.12 * i);
    // Sampling from 4 units before to 4 units past the area every 3 units lets the clip, not the
    // path, make the edges.
    for (qreal x = area.left() - 4; x <= area.right() + 4; x += 3) {
      // The shift of i times 0.55 radians keeps the lines out of step; the 2.3-times harmonic
      // below makes each line irregular.
      const qreal t = (x - area.left()) / wavelength * 2.0 * M_PI + phase + i * 0.55;
      const QPointF point(x, base + amplitude * std::sin(t) + amplitude * 0.35 * std::sin(2.3 * t));
      // The first sample moves and the rest draw lines; the test holds only for the starting x.
      if (x <= area.left() - 4)
        path.moveTo(point);
      else
        path.lineTo(point);
    }
    QColor line = colour;
    // Alpha falls by 8% of the colour's alpha per line, so alpha 200 gives 200, 184 and 168.
    line.setAlpha(qRound(colour.alpha() * (1.0 - 0.08 * i)));
    painter.setPen(QPen(line, 1.2));
    painter.drawPath(path);
  }
  painter.restore();
}

void DrawLogoMark(QPainter& painter, const QRectF& box, const QColor& colour,
                  const QColor& tailColour) {
  // Every size comes from the box's shorter side s: ring radius 0.36 s, pen 0.13 s.
  const qreal s = qMin(box.width(), box.height());
  const QPointF c = box.center();
  const qreal r = s * 0.36;
  const qreal pen = s * 0.13;
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // Flat caps end the ring squarely at its gap. The arc runs 310 degrees clockwise from -70
  // degrees, leaving the gap from -20 to -70 degrees, where the 45-degree tail passes.
  painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::FlatCap));
  // Open at the lower right where the tail leaves the ring: a Q that reads as a gauge.
  painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -70 * 16, -310 * 16);
  painter.setPen(Stroke(tailColour, pen));
  // The tail runs down-right to 0.40 s on each axis, past the ring's 0.36 s radius.
  painter.drawLine(c + QPointF(s * 0.02, s * 0.02), c + QPointF(s * 0.40, s * 0.40));
  painter.setPen(Qt::NoPen);
  painter.setBrush(tailColour);
  painter.drawEllipse(c, pen * 0.62, pen * 0.62);
  painter.restore();
}

qreal DrawLogo(QPainter& painter, QPointF topLeft, qreal height, const QColor& colour,
               const QColor& tailColour) {
  DrawLogoMark(painter, QRectF(topLeft, QSizeF(height, height)), colour, tailColour);
  // For a height of 40, the word is set in a 22 px font and starts at x + 48.8, clear of the
  // square mark.
  QFont word = ArtFont(qRound(height * 0.56), true);
  word.setLetterSpacing(QFont::AbsoluteSpacing, height * 0.07);
  const qreal x = topLeft.x() + height * 1.22;
  DrawText(painter, QStringLiteral("QUARNEL"), word, colour, x, topLeft.y() + height / 2.0);
  // The width is measured with the same font, letter spacing included, so callers can place things
  // after the logo.
  return x + TextWidth(QStringLiteral("QUARNEL"), word);
}

void DrawIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& colour) {
  const qreal s = qMin(box.width(), box.height());
  const QPointF c = box.center();
  // The stroke width never goes below 1.4. A 24-unit box gives 2.16, while a 12-unit box would
  // give 1.08 and is raised to 1.4.
  const qreal w = qMax<qreal>(1.4, s * 0.09);
  // at and rect take offsets and sizes as fractions of s about the centre, so each icon scales
  // with its box.
  auto at = [&](qreal fx, qreal fy) { return QPointF(c.x() + fx * s, c.y() + fy * s); };
  auto rect = [&](qreal fx, qreal fy, qreal fw, qreal fh) {
    return QRectF(c.x() + fx * s, c.y() + fy * s, fw * s, fh * s);
  };
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(Stroke(colour, w));
  switch (icon) {
    case Icon::Reconnect: {
      const QPen pen = Stroke(colour, w);
      // Two 120-degree clockwise arcs on opposite sides, each ending in a head, with 60-degree
      // gaps between them.
      ArcArrow(painter, c, s * 0.33, 150, -120, s * 0.34, pen);
      ArcArrow(painter, c, s * 0.33, -30, -120, s * 0.34, pen);
      break;
    }
    case Icon::Gear: {
      painter.setPen(QPen(colour, s * 0.13, Qt::SolidLine, Qt::FlatCap));
      // Eight flat-capped teeth every 45 degrees, from radius 0.26 s to 0.43 s.
      for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        painter.drawLine(c + QPointF(std::cos(a), std::sin(a)) * s * 0.26,
                         c + QPointF(std::cos(a), std::sin(a)) * s * 0.43);
      }
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      QPainterPath ring;
      ring.addEllipse(c, s * 0.31, s * 0.31);
      ring.addEllipse(c, s * 0.12, s * 0.12);
      // A path's default odd-even fill makes the inner circle a hole, leaving a ring over the
      // teeth's inner ends.
      painter.drawPath(ring);
      break;
    }
    case Icon::Minimise: painter.drawLine(at(-0.28, 0.05), at(0.28, 0.05)); break;
    case Icon::Close:
      painter.drawLine(at(-0.24, -0.24), at(0.24, 0.24));
      painter.drawLine(at(-0.24, 0.24), at(0.24, -0.24));
      break;
    case Icon::Monitor: {
      // A 220-degree clockwise dial arc over the top, from 200 degrees, with a needle, a hub and a
      // base line.
      painter.drawArc(rect(-0.42, -0.36, 0.84, 0.84), 200 * 16, -220 * 16);
      painter.drawLine(at(0, 0.06), at(0.2, -0.16));
      painter.setBrush(colour);
      painter.drawEllipse(at(0, 0.06), s * 0.06, s * 0.06);
      painter.drawLine(at(-0.2, 0.36), at(0.2, 0.36));
      break;
    }
    case Icon::Chip: {
      painter.drawRoundedRect(rect(-0.26, -0.26, 0.52, 0.52), s * 0.06, s * 0.06);
      painter.drawRect(rect(-0.1, -0.1, 0.2, 0.2));
      // Three pins on each side, at offsets -0.14, 0 and 0.14 of s.
      for (int i = -1; i <= 1; ++i) {
        const qreal o = i * 0.14;
        painter.drawLine(at(o, -0.26), at(o, -0.40));
        painter.drawLine(at(o, 0.26), at(o, 0.40));
        painter.drawLine(at(-0.26, o), at(-0.40, o));
        painter.drawLine(at(0.26, o), at(0.40, o));
      }
      break;
    }
    case Icon::Display: {
      painter.drawRoundedRect(rect(-0.42, -0.32, 0.84, 0.54), s * 0.06, s * 0.06);
      painter.drawLine(at(0, 0.22), at(0, 0.36));
      painter.drawLine(at(-0.18, 0.38), at(0.18, 0.38));
      // A rising zigzag on the screen, like a small chart.
      painter.drawLine(at(-0.22, 0.02), at(-0.06, -0.1));
      painter.drawLine(at(-0.06, -0.1), at(0.06, -0.02));
      painter.drawLine(at(0.06, -0.02), at(0.24, -0.16));
      break;
    }
    case Icon::Thermometer: {
      QPainterPath stem;
      stem.addRoundedRect(rect(-0.09, -0.42, 0.18, 0.56), s * 0.09, s * 0.09);
      QPainterPath bulb;
      bulb.addEllipse(at(0, 0.24), s * 0.17, s * 0.17);
      // Stem and bulb are united, so their overlap is outlined once; the filled dot and bar below
      // form the column inside.
      painter.drawPath(stem.united(bulb).simplified());
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawEllipse(at(0, 0.24), s * 0.085, s * 0.085);
      painter.drawRect(rect(-0.025, -0.16, 0.05, 0.36));
      break;
    }
    case Icon::Frequency: {
      QPainterPath wave;
      // 49 samples across 0.84 s trace three half waves, since the argument runs from 0 to 3π.
      for (int i = 0; i <= 48; ++i) {
        const qreal fx = -0.42 + 0.84 * i / 48.0;
        const QPointF p = at(fx, -0.02 - 0.22 * std::sin((fx + 0.42) / 0.84 * 3.0 * M_PI));
        if (i == 0)
          wave.moveTo(p);
        else
          wave.lineTo(p);
      }
      painter.drawPath(wave);
      painter.setPen(Stroke(colour, w * 0.8));
      painter.drawLine(at(-0.42, 0.38), at(0.42, 0.38));
      break;
    }
    case Icon::Fan: {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      for (int i = 0; i < 3; ++i) {
        // Each blade is drawn around the origin after moving it to the centre and turning it by 0
        // degrees, then 120, then 240. Restore resets the transform for the next blade.
        painter.save();
        painter.translate(c);
        painter.rotate(i * 120.0);
        QPainterPath blade;
        blade.moveTo(0, 0);
        blade.cubicTo(QPointF(-0.05 * s, -0.2 * s), QPointF(0.05 * s, -0.44 * s),
                      QPointF(0.2 * s, -0.40 * s));
        blade.cubicTo(QPointF(0.28 * s, -0.30 * s), QPointF(0.14 * s, -0.12 * s), QPointF(0, 0));
        painter.drawPath(blade);
        painter.restore();
      }
      painter.setBrush(Qt::NoBrush);
      painter.setPen(Stroke(colour, w * 0.8));
      painter.drawEllipse(c, s * 0.45, s * 0.45);
      break;
    }
    case Icon::Power: {
      QPolygonF bolt;
      bolt << at(0.08, -0.44) << at(-0.24, 0.06) << at(-0.02, 0.06) << at(-0.10, 0.44)
           << at(0.24, -0.08) << at(0.02, -0.08);
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawPolygon(bolt);
      break;
    }
    case Icon::Load: {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      // Three bars of heights 0.36, 0.56 and 0.76 s share a bottom edge at 0.38 s.
      painter.drawRoundedRect(rect(-0.38, 0.02, 0.18, 0.36), s * 0.03, s * 0.03);
      painter.drawRoundedRect(rect(-0.09, -0.18, 0.18, 0.56), s * 0.03, s * 0.03);
      painter.drawRoundedRect(rect(0.20, -0.38, 0.18, 0.76), s * 0.03, s * 0.03);
      break;
    }
    case Icon::Play: {
      QPolygonF play;
      play << at(-0.22, -0.32) << at(0.32, 0) << at(-0.22, 0.32);
      // Drawn with the stroke pen and no brush, so the triangle is an outline.
      painter.drawPolygon(play);
      break;
    }
    case Icon::Rotate: {
      // 280 degrees clockwise from 250 degrees, around a filled hub.
      ArcArrow(painter, c, s * 0.36, 250, -280, s * 0.34, Stroke(colour, w));
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawEllipse(c, s * 0.08, s * 0.08);
      break;
    }
    case Icon::Info: {
      painter.drawEllipse(c, s * 0.4, s * 0.4);
      painter.drawLine(at(0, -0.04), at(0, 0.22));
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      // The dot's radius comes from the pen width, not from s.
      painter.drawEllipse(at(0, -0.18), w * 0.7, w * 0.7);
      break;
    }
    case Icon::StartUp: {
      // 300 degrees clockwise from 60 degrees ends at 120 degrees, leaving the top open for the
      // vertical stroke.
      painter.drawArc(rect(-0.34, -0.30, 0.68, 0.68), 60 * 16, -300 * 16);
      painter.drawLine(at(0, -0.40), at(0, -0.04));
      break;
    }
    case Icon::Speed: {
      for (int i = 0; i < 2; ++i) {
        // Two chevrons, starting at -0.20 and 0.06 of s.
        const qreal o = -0.20 + i * 0.26;
        painter.drawLine(at(o, -0.26), at(o + 0.2, 0));
        painter.drawLine(at(o + 0.2, 0), at(o, 0.26));
      }
      break;
    }
    case Icon::Switch: {
      // A corner radius of half the height makes a pill, with the knob on the right.
      painter.drawRoundedRect(rect(-0.42, -0.22, 0.84, 0.44), s * 0.22, s * 0.22);
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawEllipse(at(0.2, 0), s * 0.13, s * 0.13);
      break;
    }
  }
  painter.restore();
}

QString Caption(const char* source, const char* disambiguation) {
  const QString text = QCoreApplication::translate("Artwork", source, disambiguation);
  // In the translated pass, a result equal to the source text is taken to mean there is no
  // translation.
  if (translatedPass && text == QString::fromUtf8(source)) {
    Fail(QStringLiteral("no translated caption for \"%1\" in the translation")
             .arg(QString::fromUtf8(source)));
  }
  // Recorded so DrawText can tell when this text is drawn into a picture.
  captionTexts.insert(text);
  return text;
}

void SetTranslatedPass(bool translated) {
  translatedPass = translated;
  // Clearing the flag keeps a caption drawn before the switch from marking the next picture.
  captionDrawn = false;
}

QFont FitFont(const QString& text, QFont font, qreal width) {
  // Shrinks 1 px at a time: a 14 px font is tried at 13, 12 and so on. The last size tried is 8
  // px, and text still too wide there fails.
  while (TextWidth(text, font) > width) {
    if (font.pixelSize() <= 8) {
      Fail(QStringLiteral("caption \"%1\" does not fit in %2 px").arg(text).arg(width));
    }
    font.setPixelSize(font.pixelSize() - 1);
  }
  return font;
}

void Save(const QImage& image, const QString& path) {
  // The flag is read and cleared before the early return, so it covers exactly this picture even
  // when it is not written.
  const bool captioned = captionDrawn;
  captionDrawn = false;
  if (translatedPass && !captioned) return;
  QString target = path;
  if (pictureScale != 1) {
    // Beside the plain picture, named the way Qt names pictures for denser screens.
    target.insert(target.lastIndexOf(QLatin1Char('.')), QStringLiteral("@%1x").arg(pictureScale));
  }
  // PNG is forced whatever the file's extension.
  if (!image.save(target, "PNG")) Fail(QStringLiteral("cannot write %1").arg(target));
}

}  // namespace quarnel::art
