// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

namespace quarnel {

// The family the skinned pages ask for by name.
inline constexpr char16_t kSkinFontFamily[] = u"思源黑体";

// "思源黑体" when installed, else "Noto Sans CJK SC" (the same typeface under another name);
// resolved once per process.
QString SkinFontFamily();

// The family a control draws with when asked for `requested`: the family itself when
// installed, the skin family's stand-in when the skin family is asked for, else empty (the
// control then draws no text).
QString ResolveFontFamily(const QString& requested);

// Sizes in points are laid out as on a 96 dpi screen: an em of points * 96 / 72 pixels.
double PointsToPixels(double points);

// A font of `points` whose em is PointsToPixels(points) device-independent pixels on
// `device`, whatever the screen's own dpi.
QFont FontForPoints(const QString& family, double points, bool bold, const QPaintDevice& device);

// The blank space a text line carries before its first glyph (a sixth of the em); the
// positions of the gauges' and labels' texts include it.
double TextPadding(double points);

}  // namespace quarnel
