// SPDX-License-Identifier: GPL-3.0-or-later
// A screen's true size in the units windows are sized and placed in, at any device pixel
// ratio.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "ui/shell/output_modes.h"

class QScreen;

namespace quarnel {

// The pixels of the output that is the screen with this name, maker and model: the output
// of that name; else the one output of that maker and model; else the only output there is.
// Nothing when none or several fit.
std::optional<QSize> ModePixelsFor(const std::vector<OutputMode>& outputs, const QString& name,
                                   const QString& manufacturer, const QString& model);

// A screen's logical size from what the platform reported. Some compositors (GNOME's, in its
// default layout) report a scaled output's logical size in its pixels, and Qt 6.4 passes that
// on: a 1920 x 1080 output at scale 2 reads as 1920 x 1080 rather than 960 x 540. A reported
// size equal to the mode's pixels at a device pixel ratio above 1 is such a report, and the
// logical size is the pixels divided by the ratio. Anything else, or no mode known, stands.
QSize LogicalScreenSize(QSize reported, double devicePixelRatio, std::optional<QSize> modePixels);

// The screen's geometry and available geometry with its logical size (see LogicalScreenSize;
// the display server is asked only on Wayland at a ratio above 1). Where the available area
// was the whole reported screen, it is the whole logical screen.
struct ScreenArea {
  QRect geometry;
  QRect available;
};
ScreenArea LogicalScreenArea(const QScreen& screen);

}  // namespace quarnel
