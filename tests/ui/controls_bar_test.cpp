// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <climits>
#include <vector>

#include "controls_test_support.h"
#include "ui/controls/image_ex.h"
#include "ui/controls/slider_ex.h"

namespace quarnel {
namespace {

// Opaque colours for the track and for the fill's two halves. Grabbed pixels are compared against
// them exactly.
constexpr QRgb kTrack = 0xFF454F66;
constexpr QRgb kFillLeft = 0xFF57B1E3;
constexpr QRgb kFillRight = 0xFFE3B157;

class Bar : public test::WithApp {
 protected:
  // Each test writes a fresh 150 x 8 track picture and a 150 x 8 fill picture into its own
  // temporary folder.
  void SetUp() override {
    test::EnsureApp();
    ASSERT_TRUE(dir_.isValid());
    // The fill picture's halves differ, so squeezing and cutting can be told apart.
    QImage fill = test::SolidImage(150, 8, kFillLeft);
    // Only columns 75 to 149 are recoloured, so the left half keeps kFillLeft.
    for (int y = 0; y < 8; ++y) {
      for (int x = 75; x < 150; ++x) {
        fill.setPixel(x, y, kFillRight);
      }
    }
    trackPath_ = test::SavePng(test::SolidImage(150, 8, kTrack), dir_.filePath("Slider.png"));
    fillPath_ = test::SavePng(fill, dir_.filePath("Slider_H.png"));
  }
  QTemporaryDir dir_;
  QString trackPath_;
  QString fillPath_;
};

// The fill width is scaled by integer arithmetic against the 150-pixel track. For example, 33 of
// 0..100 gives 49 (33 * 150 / 100 is 49.5, rounded down), and 4999 of 5000 gives 149. Values
// outside the range leave the last accepted one in force, the full int range does not overflow,
// and an empty or reversed range gives 0.
TEST_F(Bar, FillWidthByIntegerArithmetic) {
  const struct {
    int minimum;
    int maximum;
    std::vector<int> values;
    int fill;
  } cases[] = {
      {0, 100, {50}, 75},
      {0, 100, {33}, 49},
      {0, 5000, {4999}, 149},
      {0, 100, {100}, 150},
      {0, 100, {50, 101}, 75},
      {0, 100, {50, -1}, 75},
      {0, 100, {0}, 0},
      {0, 100, {-1}, 0},
      {0, 1000, {600, INT_MAX, INT_MIN}, 90},
      {INT_MIN, INT_MAX, {INT_MAX}, 150},
      {INT_MIN, INT_MAX, {1}, 75},
      {50, 50, {50}, 0},
      {100, 0, {50}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.minimum << ".." << c.maximum << " last " << c.values.back());
    CSliderEx bar;
    bar.position = QPoint(25, 230);
    bar.SetRange(c.minimum, c.maximum);
    bar.SetImages(trackPath_, fillPath_, QString());
    // Once its pictures are set, the bar takes the track picture's size at its position.
    ASSERT_EQ(bar.geometry(), QRect(25, 230, 150, 8));
    for (const int value : c.values) {
      // Values are applied in order, so the rejected ones after the first show whether an
      // out-of-range value is ignored.
      bar.SetValue(value);
    }
    EXPECT_EQ(bar.FillWidth(), c.fill);
  }
}

// Value 50 of 0..100 gives a 75-pixel fill. The whole 150-pixel fill picture is squeezed into that
// width, so bar column 65 samples near picture column 130, which lies in the right half.
TEST_F(Bar, FillPictureIsSqueezedOverTheTrack) {
  test::Backdrop parent(200, 20);
  auto* bar = new CSliderEx(&parent);
  bar->position = QPoint(10, 5);
  bar->SetRange(0, 100);
  bar->SetImages(trackPath_, fillPath_, QString());
  bar->SetValue(50);
  const QImage image = parent.grab().toImage();
  EXPECT_EQ(image.pixel(10 + 10, 8), kFillLeft);
  EXPECT_EQ(image.pixel(10 + 65, 8), kFillRight);  // cut off, this would still be the left half
  EXPECT_EQ(image.pixel(10 + 76, 8), kTrack);
  EXPECT_EQ(image.pixel(10 + 149, 8), kTrack);
  // Column 5 lies left of the bar, which starts at 10.
  EXPECT_EQ(image.pixel(5, 8), test::Backdrop::kColor);
}

// A missing track leaves the bar 0 x 0, and a missing fill keeps the track's size. In both cases
// the bar stays unpainted, even after it is forced to 150 x 8 and given a value.
TEST_F(Bar, MissingPicturesLeaveNothingToSee) {
  const struct {
    const char* name;
    QString track;
    QString fill;
    QSize size;
  } cases[] = {
      {"no track", dir_.filePath("none.png"), fillPath_, QSize(0, 0)},
      {"no fill", trackPath_, dir_.filePath("none.png"), QSize(150, 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Backdrop parent(200, 20);
    auto* bar = new CSliderEx(&parent);
    bar->SetRange(0, 100);
    // The third path names a file that is never written.
    bar->SetImages(c.track, c.fill, dir_.filePath("third.png"));
    EXPECT_EQ(bar->size(), c.size);
    bar->SetValue(60);
    bar->resize(150, 8);
    const QImage image = parent.grab().toImage();
    EXPECT_EQ(image.pixel(10, 4), test::Backdrop::kColor);
    EXPECT_EQ(image.pixel(140, 4), test::Backdrop::kColor);
  }
}

// The picture is drawn at its own size from the widget's top-left corner and clipped to the
// widget. A missing file reports 0 x 0 and draws nothing.
TEST_F(Bar, ImageStaticDrawsAtItsOwnSize) {
  const QString picture =
      test::SavePng(test::SolidImage(30, 10, kFillLeft), dir_.filePath("tile.png"));
  const struct {
    const char* name;
    QString path;
    QSize reported;
    QSize window;
  } cases[] = {
      {"smaller than the window", picture, QSize(30, 10), QSize(50, 20)},
      {"larger than the window", picture, QSize(30, 10), QSize(20, 6)},
      {"missing file", dir_.filePath("none.png"), QSize(0, 0), QSize(50, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Backdrop parent(100, 40);
    auto* image = new CImageEx(&parent);
    image->setGeometry(QRect(QPoint(5, 5), c.window));
    image->SetImage(c.path, true);
    EXPECT_EQ(QSize(image->PictureWidth(), image->PictureHeight()), c.reported);
    // Setting the picture leaves the geometry given before it untouched.
    EXPECT_EQ(image->size(), c.window);
    const QImage shot = parent.grab().toImage();
    // Every third pixel is sampled. A pixel counts as covered only where the picture's rectangle
    // at (5, 5) overlaps the widget.
    for (int y = 0; y < 40; y += 3) {
      for (int x = 0; x < 100; x += 3) {
        const bool covered =
            QRect(QPoint(5, 5), c.reported).intersected(image->geometry()).contains(x, y);
        EXPECT_EQ(shot.pixel(x, y), covered ? kFillLeft : test::Backdrop::kColor) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace quarnel
