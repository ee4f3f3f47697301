// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "ui/shell/window_fit.h"

namespace quarnel {
namespace {

TEST(WindowFitScale, ShrinksOnlyWhatDoesNotFitAndNeverBelowHalf) {
  const QSize window(1049, 600);
  const struct {
    QSize available;
    double scale;
    QSize shown;
  } cases[] = {
      {{1920, 1080}, 1.0, {1049, 600}},
      {{1049, 600}, 1.0, {1049, 600}},
      // A 1024 x 600 panel, whole and with a 30 px task bar.
      {{1024, 600}, 0.976, {1024, 586}},
      {{1024, 570}, 0.95, {997, 570}},
      {{800, 480}, 0.762, {800, 458}},
      // 1049 * 0.9 is 944.1: the last partial pixel column still needs room.
      {{944, 1000}, 0.899, {944, 540}},
      {{400, 300}, 0.5, {525, 300}},
      // Nothing known about the screen.
      {{0, 0}, 1.0, {1049, 600}},
      {{}, 1.0, {1049, 600}},
      {{1024, -1}, 1.0, {1049, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.available.width() << "x" << c.available.height());
    const double scale = WindowFitScale(window, c.available);
    EXPECT_DOUBLE_EQ(scale, c.scale);
    EXPECT_EQ(ScaledWindowSize(window, scale), c.shown);
  }
}

TEST(ScaledShape, KeepsEveryPixelThePictureTouches) {
  QRegion shape(0, 0, 100, 100);
  shape += QRect(100, 10, 1, 10);  // a one-pixel rim
  const struct {
    double scale;
    QRegion expected;
  } cases[] = {
      {1.0, shape},
      {0.5, QRegion(0, 0, 50, 50) + QRect(50, 5, 1, 5)},
      // 100 * 0.9 = 90; the rim from 90 to 90.9 and rows 9 to 18.
      {0.9, QRegion(0, 0, 90, 90) + QRect(90, 9, 1, 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(ScaledShape(shape, c.scale), c.expected);
  }
  EXPECT_TRUE(ScaledShape(QRegion(), 0.5).isEmpty());
}

}  // namespace
}  // namespace quarnel
