// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/window_fit.h"

#include <algorithm>
#include <cmath>

namespace quarnel {
namespace {

// Products such as 1049 * 0.976 come out a hair above or below a whole number.
constexpr double kSlack = 1e-6;

int Lower(double value) { return static_cast<int>(std::floor(value + kSlack)); }
int Upper(double value) { return static_cast<int>(std::ceil(value - kSlack)); }

bool Fits(QSize window, QSize available) {
  return window.width() <= available.width() && window.height() <= available.height();
}

}  // namespace

QSize ScaledWindowSize(QSize window, double scale) {
  return {Upper(window.width() * scale), Upper(window.height() * scale)};
}

double WindowFitScale(QSize window, QSize available) {
  if (window.isEmpty() || available.isEmpty() || Fits(window, available)) return 1.0;
  const double exact = std::min(static_cast<double>(available.width()) / window.width(),
                                static_cast<double>(available.height()) / window.height());
  // Whole thousandths keep the factor readable in reports; the loop guards the last pixel.
  int thousandths = Lower(exact * 1000.0);
  while (thousandths > 0 && !Fits(ScaledWindowSize(window, thousandths / 1000.0), available)) {
    --thousandths;
  }
  return std::max(kSmallestWindowScale, thousandths / 1000.0);
}

QRegion ScaledShape(const QRegion& shape, double scale) {
  QRegion scaled;
  for (const QRect& rect : shape) {
    const int left = Lower(rect.x() * scale);
    const int top = Lower(rect.y() * scale);
    const int right = Upper((rect.x() + rect.width()) * scale);
    const int bottom = Upper((rect.y() + rect.height()) * scale);
    scaled += QRect(left, top, right - left, bottom - top);
  }
  return scaled;
}

}  // namespace quarnel
