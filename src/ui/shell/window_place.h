// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window goes when it is brought back.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quarnel {

// Centred on the screen (`screen` its whole area, `available` without the panels). A
// window that does not fit the available area is kept inside it from the top and right,
// so its drag strip and close button stay reachable.
QPoint WindowPlace(const QRect& screen, const QRect& available, QSize window);

// Room kept at the top and at the bottom of a screen whose panels the platform cannot tell:
// enough for sway's waybar, GNOME's top bar and a Plasma panel.
inline constexpr int kUntoldPanelMargin = 48;

// The part of a screen a window may use. Wayland gives clients no panel sizes, so there
// `available` is the whole screen; a margin for panels at the top and bottom then stands in.
QRect UsableArea(const QRect& screen, const QRect& available, bool platformTellsPanels);

}  // namespace quarnel
