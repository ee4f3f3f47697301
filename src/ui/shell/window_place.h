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

}  // namespace quarnel
