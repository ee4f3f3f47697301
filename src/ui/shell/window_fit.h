// SPDX-License-Identifier: GPL-3.0-or-later
// How much a fixed-size window is shrunk so that it fits a small screen.
#pragma once

#include <QRegion>
#include <QSize>

namespace quarnel {

// Below this a window's pictures and texts are too small to use; such a window is shown at
// this scale and placed so that its drag strip and close button stay reachable.
inline constexpr double kSmallestWindowScale = 0.5;

// The window's size at `scale`: every pixel the scaled picture touches.
QSize ScaledWindowSize(QSize window, double scale);

// 1 when `window` fits `available` (or either is empty, as when nothing is known about the
// screen); otherwise the largest scale, in thousandths, whose ScaledWindowSize fits, never
// below kSmallestWindowScale.
double WindowFitScale(QSize window, QSize available);

// `shape` at `scale`, holding every pixel that any part of the shape covers, so that no
// edge of the picture is cut away.
QRegion ScaledShape(const QRegion& shape, double scale);

}  // namespace quarnel
