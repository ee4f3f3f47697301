// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/window_place.h"

#include <algorithm>

namespace quarnel {

QPoint WindowPlace(const QRect& screen, const QRect& available, QSize window) {
  // Integer halves truncate toward zero.
  int x = screen.x() + (screen.width() - window.width()) / 2;
  int y = screen.y() + (screen.height() - window.height()) / 2;
  const int rightmost = available.x() + available.width() - window.width();
  const int lowest = available.y() + available.height() - window.height();
  x = rightmost < available.x() ? rightmost : std::clamp(x, available.x(), rightmost);
  y = lowest < available.y() ? available.y() : std::clamp(y, available.y(), lowest);
  return {x, y};
}

QRect UsableArea(const QRect& screen, const QRect& available, bool platformTellsPanels) {
  if (platformTellsPanels || available != screen) return available;
  // A screen too small for both margins keeps what it has.
  if (screen.height() <= 4 * kUntoldPanelMargin) return available;
  return screen.adjusted(0, kUntoldPanelMargin, 0, -kUntoldPanelMargin);
}

}  // namespace quarnel
