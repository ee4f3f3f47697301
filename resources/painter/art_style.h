// SPDX-License-Identifier: GPL-3.0-or-later
// Shared palette, fonts and drawing helpers of the artwork generator, so that every
// picture comes out in one style.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace quarnel::art {

// Palette. The field colour and the accent are fixed by the windows' look; the rest is
// derived from them so that panels, borders and texts stay in one family.
inline const QColor kField{43, 47, 63};
inline const QColor kCard{33, 37, 50};
inline const QColor kPanel{39, 44, 60};
inline const QColor kInset{29, 33, 45};
inline const QColor kBorder{58, 65, 87};
inline const QColor kTrack{0x45, 0x4F, 0x66};
inline const QColor kAccent{0x57, 0xB1, 0xE3};
inline const QColor kAccentDeep{0x2F, 0x86, 0xBE};
inline const QColor kText{236, 240, 247};
inline const QColor kTextDim{160, 169, 189};
inline const QColor kTextFaint{112, 121, 142};
inline const QColor kDanger{226, 76, 88};
inline const QColor kSlate{68, 79, 100};
inline const QColor kVersionField{89, 104, 129};

// The CJK family every caption is set in; resolved once. Aborts the program when
// neither family is installed, so that no picture is ever written with missing glyphs.
QString CjkFamily();

// A font of the CJK family at a pixel size (pixels, not points, so pictures do not
// depend on the screen's resolution).
QFont ArtFont(int pixelSize, bool bold = false);

// Transparent canvas of the given size (in picture units) with the given format, holding
// Scale() pixels per unit; a painter on it draws in units.
QImage NewCanvas(int width, int height, QImage::Format format = QImage::Format_ARGB32);

// Pixels per unit of the pictures drawn from now on: 1, then 2 for dense screens. Save
// names the denser pictures "name@2x.png" beside "name.png".
void SetScale(int scale);
int Scale();

// Sets up antialiasing for shapes and text.
void Prepare(QPainter& painter);

// Draws text with its box centred vertically on centreY, starting at x (or centred on
// x when centred is set). Aborts when the font lacks a glyph of the text.
void DrawText(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
              qreal x, qreal centreY, bool centred = false);
qreal TextWidth(const QString& text, const QFont& font);

// Faint lighter wave lines across a rectangle.
void DrawWaves(QPainter& painter, const QRectF& area, const QColor& colour, int count, qreal phase);

// The Quarnel mark (a ring with a gauge tail) in a square, in one colour with an
// optional accent for the tail.
void DrawLogoMark(QPainter& painter, const QRectF& box, const QColor& colour,
                  const QColor& tailColour);

// Mark plus the word "QUARNEL"; returns the right edge.
qreal DrawLogo(QPainter& painter, QPointF topLeft, qreal height, const QColor& colour,
               const QColor& tailColour);

// Line icons used by buttons, captions and tiles; all drawn inside box with a pen width
// scaled to the box.
enum class Icon {
  Reconnect,
  Gear,
  Minimise,
  Close,
  Monitor,
  Chip,
  Display,
  Thermometer,
  Frequency,
  Fan,
  Power,
  Load,
  Play,
  Rotate,
  Info,
  StartUp,
  Speed,
  Switch
};
void DrawIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& colour);

// Captions are written in Chinese in the code (marked for the interface's translation,
// context "Artwork") and drawn in the language of the current pass: Chinese first, then
// English from the installed translation into a second folder. Aborts in the English pass
// when a caption has no translation.
QString Caption(const char* source, const char* disambiguation = nullptr);
// For a source text that needs another translation in another place:
// Caption(CaptionText QT_TRANSLATE_NOOP3("Artwork", source, disambiguation)).
struct CaptionText {
  const char* source;
  const char* disambiguation;
};
inline QString Caption(CaptionText text) { return Caption(text.source, text.disambiguation); }
// While set, only pictures with a caption are saved, and each caption must be translated.
void SetTranslatedPass(bool translated);

// The largest font of `font`'s family, no larger than `font`, whose rendering of `text` is
// at most `width` pixels wide. Aborts below 8 px, so no caption is ever cut or unreadable.
QFont FitFont(const QString& text, QFont font, qreal width);

// Writes a picture; aborts on failure so a broken build never ships half a skin. In the
// English pass only pictures that carry a caption are written: the others exist once per
// scale.
void Save(const QImage& image, const QString& path);

}  // namespace quarnel::art
