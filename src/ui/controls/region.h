// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRegion>

namespace quarnel {

// The window shape of a picture: a pixel belongs to it exactly when its alpha is 255, so
// partly transparent edge pixels are cut away too. Coordinates are the picture's own. A
// picture without an alpha channel gives its full rectangle, a null picture an empty region.
QRegion BuildRegionFromAlpha(const QImage& image);

}  // namespace quarnel
