// SPDX-License-Identifier: GPL-3.0-or-later
// Button faces, switches, tabs, the gauge face and the bar pictures. Buttons are drawn on
// transparent canvases: the button control lays them over its parent's pixels.
#include <QLinearGradient>
#include <QRadialGradient>
#include <functional>

#include "art_pieces.h"
#include "art_style.h"

namespace quarnel::art {

namespace {

// The three states each button gets a picture for; ThreeLooks pairs them with the file suffixes
// "", "_P" and "_H".
enum class Look { Normal, Pressed, Hover };

// Takes the colour by value, so a shared constant such as kAccent is left unchanged. Alpha uses
// QColor's 0-255 scale, so WithAlpha(Qt::white, 30) is white at about 12% opacity.
QColor WithAlpha(QColor colour, int alpha) {
  colour.setAlpha(alpha);
  return colour;
}

using FaceFn = std::function<void(QPainter&, Look)>;

// Writes base.png, base_P.png and base_H.png, all the same size.
void ThreeLooks(const QString& dir, const QString& base, QSize size, const FaceFn& face) {
  // The table fixes both the order the files are written and their names. For the base "Min", it
  // gives Min.png, Min_P.png and Min_H.png.
  const struct {
    Look look;
    const char* suffix;
  } kLooks[] = {{Look::Normal, ""}, {Look::Pressed, "_P"}, {Look::Hover, "_H"}};
  for (const auto& entry : kLooks) {
    // Each look starts on a new canvas, so nothing drawn for one state carries into the next.
    QImage image = NewCanvas(size.width(), size.height());
    QPainter painter(&image);
    Prepare(painter);
    face(painter, entry.look);
    // The painter is ended before Save, so the image is complete and no longer held by an active
    // painter when it is written.
    painter.end();
    Save(image,
         dir + QLatin1Char('/') + base + QLatin1String(entry.suffix) + QStringLiteral(".png"));
  }
}

// The one-picture counterpart of ThreeLooks. It returns the image instead of saving it, so the
// caller chooses the whole file name.
QImage Single(QSize size, const std::function<void(QPainter&)>& draw) {
  QImage image = NewCanvas(size.width(), size.height());
  QPainter painter(&image);
  Prepare(painter);
  draw(painter);
  painter.end();
  return image;
}

// The normal look draws only the icon on the bare canvas. Hover and pressed add a filled circle
// and turn the icon white. With danger set, those circles use kDanger instead of white or the
// accent.
void TitleButton(const QString& dir, const QString& base, Icon icon, bool danger) {
  ThreeLooks(dir, base, kTitleButton, [&](QPainter& p, Look look) {
    // The half-unit inset with one unit less width and height keeps the circle inside the canvas.
    // It is the same face rectangle used by every button here.
    const QRectF face(0.5, 0.5, kTitleButton.width() - 1.0, kTitleButton.height() - 1.0);
    QColor iconColour = kTextDim;
    if (look == Look::Hover) {
      p.setPen(Qt::NoPen);
      p.setBrush(danger ? kDanger : WithAlpha(Qt::white, 30));
      p.drawEllipse(face);
      iconColour = Qt::white;
    } else if (look == Look::Pressed) {
      p.setPen(Qt::NoPen);
      // darker(125) divides the colour's brightness by 1.25, giving 80% of kDanger.
      p.setBrush(danger ? kDanger.darker(125) : kAccent);
      p.drawEllipse(face);
      iconColour = Qt::white;
    }
    // The icon box is the same in every look, so the icon does not shift between states.
    DrawIcon(p, icon, QRectF(5, 5, 14, 14), iconColour);
  });
}

void PageButton(const QString& dir, const QString& base, Icon icon, const QString& caption) {
  ThreeLooks(dir, base, kPageButton, [&](QPainter& p, Look look) {
    const QRectF face(0.5, 0.5, kPageButton.width() - 1.0, kPageButton.height() - 1.0);
    QColor colour = kTextDim;
    if (look == Look::Hover) {
      p.setPen(QPen(WithAlpha(Qt::white, 26), 1.0));
      p.setBrush(WithAlpha(Qt::white, 14));
      p.drawRoundedRect(face, 12, 12);
      colour = kText;
    } else if (look == Look::Pressed) {
      // The gradient runs horizontally across the full button width, from kAccent at x = 0 to
      // kAccentDeep at the right edge.
      QLinearGradient fill(0, 0, kPageButton.width(), 0);
      fill.setColorAt(0, kAccent);
      fill.setColorAt(1, kAccentDeep);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(face, 12, 12);
      colour = Qt::white;
    }
    // The icon and caption share one vertical centre. The 26-unit icon spans centreY - 13 to
    // centreY + 13.
    const qreal centreY = kPageButton.height() / 2.0;
    DrawIcon(p, icon, QRectF(22, centreY - 13, 26, 26), colour);
    // The caption starts at x = 62. Its width limit, face.right() - 66, makes it end at most 4
    // units before the face's right edge. The second ArtFont argument is true only for the pressed
    // look.
    DrawText(p, caption, FitFont(caption, ArtFont(17, look == Look::Pressed), face.right() - 66),
             colour, 62, centreY);
  });
}

// Settings popup: a glyph over a short caption, on the popup's slate colour.
void PopupButton(const QString& dir, const QString& base,
                 const std::function<void(QPainter&, QColor)>& glyph, const QString& caption) {
  ThreeLooks(dir, base, kPopupButton, [&](QPainter& p, Look look) {
    const QRectF face(0.5, 0.5, kPopupButton.width() - 1.0, kPopupButton.height() - 1.0);
    // The normal look draws no face, only glyph and caption in this light grey over whatever lies
    // beneath the canvas.
    QColor colour(214, 221, 233);
    if (look == Look::Hover) {
      p.setPen(Qt::NoPen);
      p.setBrush(WithAlpha(Qt::white, 34));
      p.drawRoundedRect(face, 6, 6);
      colour = Qt::white;
    } else if (look == Look::Pressed) {
      p.setPen(Qt::NoPen);
      p.setBrush(kAccent);
      p.drawRoundedRect(face, 6, 6);
      colour = Qt::white;
    }
    // The glyph callback gets the same colour as the caption, so both change together with the
    // look.
    glyph(p, colour);
    // The caption sits at y = 30, below the glyph. Its width is limited to the face width less 2
    // units.
    DrawText(p, caption, FitFont(caption, ArtFont(11), face.width() - 2), colour,
             kPopupButton.width() / 2.0, 30, true);
  });
}

// The unit symbol is drawn at y = 13, across the button's horizontal middle, above the caption at
// y = 30.
void UnitGlyph(QPainter& p, QColor colour, const QString& symbol) {
  DrawText(p, symbol, ArtFont(17, true), colour, kPopupButton.width() / 2.0, 13, true);
}

// Saved under exactly the file name given, with no suffix added. Active means accent fill, no
// outline and white text; inactive means inset fill, a border and dim text.
void Tab(const QString& dir, const QString& file, const QString& text, bool active) {
  Save(Single(kTab,
              [&](QPainter& p) {
                const QRectF face(0.5, 0.5, kTab.width() - 1.0, kTab.height() - 1.0);
                p.setPen(active ? Qt::NoPen : QPen(kBorder, 1.0));
                p.setBrush(active ? kAccent : kInset);
                p.drawRoundedRect(face, 10, 10);
                DrawText(p, text, ArtFont(12, true), active ? Qt::white : kTextDim,
                         kTab.width() / 2.0, kTab.height() / 2.0, true);
              }),
       dir + QLatin1Char('/') + file);
}

void Toggle(const QString& dir, const QString& file, bool on) {
  Save(Single(kSwitch,
              [&](QPainter& p) {
                const qreal h = kSwitch.height();
                const QRectF track(1, 1, kSwitch.width() - 2.0, h - 2.0);
                p.setPen(Qt::NoPen);
                p.setBrush(on ? kAccent : kTrack);
                // A corner radius of half the track height makes both ends full semicircles.
                p.drawRoundedRect(track, (h - 2) / 2, (h - 2) / 2);
                // The knob is 4 units smaller in radius than half the canvas height. For example,
                // h = 24 gives r = 8, with the centre 12 from the end, leaving 4 units to the
                // canvas edge.
                const qreal r = h / 2.0 - 4;
                // The knob centre sits h / 2 from the right end when on and h / 2 from the left
                // end when off. This keeps the same margin in both states.
                const QPointF knob(on ? kSwitch.width() - h / 2.0 : h / 2.0, h / 2.0);
                // The shadow is drawn first, one unit lower, so the knob covers all of it but a
                // thin lower rim.
                p.setBrush(WithAlpha(Qt::black, 40));
                p.drawEllipse(knob + QPointF(0, 1), r, r);
                p.setBrush(on ? QColor(Qt::white) : QColor(196, 203, 218));
                p.drawEllipse(knob, r, r);
              }),
       dir + QLatin1Char('/') + file);
}

// Unlike the other buttons, every look draws the face. Normal uses a bordered inset fill. Hover
// uses an accent outline over accent at alpha 40. Pressed uses solid accent with no pen.
void EffectButton(const QString& dir, const QString& base, Icon icon, const QString& caption) {
  ThreeLooks(dir, base, kEffectButton, [&](QPainter& p, Look look) {
    const QRectF face(0.5, 0.5, kEffectButton.width() - 1.0, kEffectButton.height() - 1.0);
    QColor colour = kTextDim;
    if (look == Look::Pressed) {
      p.setPen(Qt::NoPen);
      p.setBrush(kAccent);
      colour = Qt::white;
    } else {
      p.setPen(QPen(look == Look::Hover ? kAccent : kBorder, 1.0));
      p.setBrush(look == Look::Hover ? WithAlpha(kAccent, 40) : kInset);
      if (look == Look::Hover) colour = kText;
    }
    // One shared draw call uses whatever pen and brush the branch above set.
    p.drawRoundedRect(face, 10, 10);
    DrawIcon(p, icon, QRectF(8, 4, 12, 12), colour);
    // The caption starts at x = 24, right of the 12-unit icon. Its limit, face.right() - 26, ends
    // it 2 units before the face's right edge.
    DrawText(p, caption, FitFont(caption, ArtFont(11), face.right() - 26), colour, 24,
             kEffectButton.height() / 2.0);
  });
}

// The CPU or GPU group's four captions, one per switch row.
void LabelPicture(const QString& dir, const QString& file, const QString& device) {
  // The index is the row: word 0 goes with row 0 and so on. QT_TRANSLATE_NOOP only marks the
  // strings for the translation tools.
  static const char* const kWords[4] = {
      QT_TRANSLATE_NOOP("Artwork", "温度"), QT_TRANSLATE_NOOP("Artwork", "频率"),
      QT_TRANSLATE_NOOP("Artwork", "转速"), QT_TRANSLATE_NOOP("Artwork", "功耗")};
  Save(Single(kLabelPicture,
              [&](QPainter& p) {
                const QFont deviceFont = ArtFont(15, true);
                for (int row = 0; row < 4; ++row) {
                  // Subtracting places::kGroupLabel.y() turns the row's SwitchRowY position into
                  // this picture's own coordinates. Each caption then lines up with its switch
                  // row.
                  const qreal y = SwitchRowY(row) - places::kGroupLabel.y();
                  DrawText(p, device, deviceFont, kAccent, 0, y);
                  // The word begins 4 units after the device name. The gap is measured with the
                  // same bold font the name was drawn in, so it holds for "CPU" and "GPU" alike.
                  DrawText(p, Caption(kWords[row]), ArtFont(15), kText,
                           TextWidth(device, deviceFont) + 4, y);
                }
              }),
       dir + QLatin1Char('/') + file);
}

}  // namespace

// Each call below writes three files through ThreeLooks. Only the Close button gets the danger
// colours.
void DrawShellButtons(const QString& dir) {
  TitleButton(dir, QStringLiteral("ReCom"), Icon::Reconnect, false);
  TitleButton(dir, QStringLiteral("Set"), Icon::Gear, false);
  TitleButton(dir, QStringLiteral("Min"), Icon::Minimise, false);
  TitleButton(dir, QStringLiteral("Close"), Icon::Close, true);
  PageButton(dir, QStringLiteral("HD_Mon"), Icon::Monitor,
             Caption(QT_TRANSLATE_NOOP("Artwork", "硬件监控")));
  PageButton(dir, QStringLiteral("HD_Info"), Icon::Chip,
             Caption(QT_TRANSLATE_NOOP("Artwork", "硬件信息")));
  PageButton(dir, QStringLiteral("Tft"), Icon::Display,
             Caption(QT_TRANSLATE_NOOP("Artwork", "屏幕设置")));
  // Temp0 carries the Fahrenheit symbol and Temp1 the Celsius one; the caption below each is its
  // own string.
  PopupButton(
      dir, QStringLiteral("Temp0"),
      [](QPainter& p, QColor c) { UnitGlyph(p, c, QStringLiteral("℉")); },
      Caption(QT_TRANSLATE_NOOP("Artwork", "华氏")));
  PopupButton(
      dir, QStringLiteral("Temp1"),
      [](QPainter& p, QColor c) { UnitGlyph(p, c, QStringLiteral("℃")); },
      Caption(QT_TRANSLATE_NOOP("Artwork", "摄氏")));
  PopupButton(
      dir, QStringLiteral("Start"),
      [](QPainter& p, QColor c) { DrawIcon(p, Icon::StartUp, QRectF(9, 4, 16, 16), c); },
      Caption(QT_TRANSLATE_NOOP("Artwork", "自启")));
  PopupButton(
      dir, QStringLiteral("Version"),
      [](QPainter& p, QColor c) { DrawIcon(p, Icon::Info, QRectF(9, 4, 16, 16), c); },
      Caption(CaptionText QT_TRANSLATE_NOOP3("Artwork", "版本", "settings popup button")));
}

void DrawDisplayPageControls(const QString& dir) {
  // Here the "_H" file is the switch's on state, not a hover look.
  Toggle(dir, QStringLiteral("Open.png"), false);
  Toggle(dir, QStringLiteral("Open_H.png"), true);
  for (const bool lit : {false, true}) {
    Save(Single(kSpeedSegment,
                [&](QPainter& p) {
                  p.setPen(Qt::NoPen);
                  p.setBrush(lit ? kAccent : kTrack);
                  // The segment is inset 1 unit left and right and 2 units top and bottom, with
                  // corners of radius 4.
                  p.drawRoundedRect(
                      QRectF(1, 2, kSpeedSegment.width() - 2.0, kSpeedSegment.height() - 4.0), 4,
                      4);
                }),
         dir + (lit ? QStringLiteral("/Speed_H.png") : QStringLiteral("/Speed.png")));
  }
  // The CPU tab's plain file is its selected look, its "_H" file the unselected one; the
  // GPU tab's files are the other way round (the CPU group is shown first).
  Tab(dir, QStringLiteral("CBox.png"), QStringLiteral("CPU"), true);
  Tab(dir, QStringLiteral("CBox_H.png"), QStringLiteral("CPU"), false);
  Tab(dir, QStringLiteral("GBox.png"), QStringLiteral("GPU"), false);
  Tab(dir, QStringLiteral("GBox_H.png"), QStringLiteral("GPU"), true);
  EffectButton(dir, QStringLiteral("Animation"), Icon::Play,
               Caption(QT_TRANSLATE_NOOP("Artwork", "动画")));
  EffectButton(dir, QStringLiteral("Turn"), Icon::Rotate,
               Caption(QT_TRANSLATE_NOOP("Artwork", "旋转")));
  LabelPicture(dir, QStringLiteral("Tft_Cpu.png"), QStringLiteral("CPU"));
  LabelPicture(dir, QStringLiteral("Tft_Gpu.png"), QStringLiteral("GPU"));
}

void DrawMonitorControls(const QString& dir) {
  // Opaque in the panel colour: the gauge and bars sit on the flat panels of the monitor
  // page, so they look the same whether or not the control blends them.
  Save(Single(kGauge,
              [](QPainter& p) {
                // Filling the whole canvas first leaves no transparent pixel in the gauge picture.
                p.fillRect(QRect(QPoint(0, 0), kGauge), kPanel);
                const QPointF c(kGauge.width() / 2.0, kGauge.height() / 2.0);
                QRadialGradient face(c, 80);
                face.setColorAt(0, QColor(44, 50, 68));
                face.setColorAt(1, kInset);
                p.setPen(QPen(kBorder, 1.0));
                p.setBrush(face);
                // A radius of 79.5 with a one-unit pen puts the ring's outer edge at 80, matching
                // the gradient radius.
                p.drawEllipse(c, 79.5, 79.5);
                p.setPen(QPen(WithAlpha(Qt::white, 34), 1.4, Qt::SolidLine, Qt::RoundCap));
                // There are 40 ticks, 9 degrees apart, starting at the right and running clockwise
                // in Qt's downward y. Ticks 0, 5, ..., 35 (eight of them) start at 69 instead of
                // 72, so they are longer.
                for (int i = 0; i < 40; ++i) {
                  const qreal a = i * 2.0 * M_PI / 40.0;
                  const qreal inner = (i % 5 == 0) ? 69.0 : 72.0;
                  p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * inner,
                             c + QPointF(std::cos(a), std::sin(a)) * 75.0);
                }
              }),
       dir + QStringLiteral("/Progress.png"));
  // The unfilled pass writes Slider.png as a plain track. The filled pass writes Slider_H.png with
  // a gradient from kAccentDeep on the left to kAccent on the right.
  for (const bool fill : {false, true}) {
    Save(Single(kBar,
                [&](QPainter& p) {
                  p.fillRect(QRect(QPoint(0, 0), kBar), kPanel);
                  const QRectF groove(0, 0, kBar.width(), kBar.height());
                  if (fill) {
                    QLinearGradient g(0, 0, kBar.width(), 0);
                    g.setColorAt(0, kAccentDeep);
                    g.setColorAt(1, kAccent);
                    p.setBrush(g);
                  } else {
                    p.setBrush(kTrack);
                  }
                  p.setPen(Qt::NoPen);
                  // A radius of half the bar height rounds both ends fully. With no pen, the
                  // groove can use the whole canvas without the half-unit inset.
                  p.drawRoundedRect(groove, kBar.height() / 2.0, kBar.height() / 2.0);
                }),
         dir + (fill ? QStringLiteral("/Slider_H.png") : QStringLiteral("/Slider.png")));
  }
}

}  // namespace quarnel::art
