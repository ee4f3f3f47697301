// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <climits>
#include <cmath>
#include <vector>

#include "controls_test_support.h"
#include "ui/controls/skin_font.h"
#include "ui/controls/static_progress.h"

namespace quarnel {
namespace {

using test::Near;

// Fill colour of the gauge's picture. A test expects the centre pixel to keep exactly this value
// before any temperature is set, so nothing may be drawn over the middle of the ring.
constexpr QRgb kField = 0xFF202430;
// Side of the square picture. The gauge takes this as its size, so its centre is at 95, 95, which
// is the centre OnRing uses.
constexpr int kSide = 190;

class TemperatureGauge : public test::WithApp {
 protected:
  // The position is set before the picture. TakesThePictureSizeAtItsPosition expects the geometry
  // at (3, 4) with the picture's size.
  void SetUp() override {
    test::EnsureApp();
    // Without a writable folder SavePng would have nowhere to write, and the gauge would get no
    // picture.
    ASSERT_TRUE(dir_.isValid());
    gauge_.position = QPoint(3, 4);
    gauge_.SetFonts(QString::fromUtf16(kSkinFontFamily));
    gauge_.SetImage(
        test::SavePng(test::SolidImage(kSide, kSide, kField), dir_.filePath("Progress.png")));
  }
  // grab renders the widget offscreen. The ARGB32 conversion lets pixel() be compared directly
  // with QRgb constants such as kField.
  QImage Render() { return gauge_.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

  // The pixel on the ring's centre line at `degrees` clockwise from 12 o'clock.
  static QPoint OnRing(double degrees) {
    // The ring has its centre at 95, 95 and radius 89. Subtracting 0.5 before lround picks the
    // pixel whose area holds the point. For example, 90° gives x = 95 + 89 - 0.5 = 183.5, which
    // rounds to 184, and y = 94.5, which rounds to 95, so the pixel is (184, 95). At 0° the pixel
    // is (95, 6).
    const double radians = degrees * M_PI / 180.0;
    return QPoint(static_cast<int>(std::lround(95.0 + 89.0 * std::sin(radians) - 0.5)),
                  static_cast<int>(std::lround(95.0 - 89.0 * std::cos(radians) - 0.5)));
  }
  static bool White(QRgb pixel) {
    // A pixel counts as white only if each channel is above 200. This excludes the dark field, the
    // ring colours and the faint antialiased edges of glyphs.
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
  }
  // Leftmost and rightmost white columns within rows [top, bottom); -1 when none.
  static std::pair<int, int> WhiteSpan(const QImage& image, int top, int bottom) {
    // left stays at -1 until the first white pixel is found and then takes the minimum. right
    // starts at -1, so max alone is enough for it.
    int left = -1;
    int right = -1;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (White(image.pixel(x, y))) {
          left = left < 0 ? x : std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    return {left, right};
  }

  QTemporaryDir dir_;
  CStaticProgress gauge_;
};

TEST_F(TemperatureGauge, TakesThePictureSizeAtItsPosition) {
  EXPECT_EQ(gauge_.geometry(), QRect(3, 4, kSide, kSide));
}

// No SetTemperature call has been made yet. The four quarter points of the ring must be in the
// track colour, there must be no white anywhere, and the centre must be untouched.
TEST_F(TemperatureGauge, BeforeTheFirstValueOnlyPictureAndTrack) {
  const QImage image = Render();
  for (const double degrees : {0.0, 90.0, 180.0, 270.0}) {
    EXPECT_TRUE(Near(image.pixel(OnRing(degrees)), CStaticProgress::kTrackColor)) << degrees;
  }
  EXPECT_EQ(WhiteSpan(image, 0, kSide).first, -1);
  EXPECT_EQ(image.pixel(95, 95), kField);
}

// value is in Celsius and unit is cast to TemperatureUnit. In these cases 1 gives ℃ and 0 gives ℉.
// valueAngles must show the value colour and trackAngles the track colour.
struct GaugeCase {
  int value;
  int unit;
  const char* text;
  char16_t symbol;
  QPointF valueOrigin;
  QPointF unitOrigin;
  int sweep;
  std::vector<double> valueAngles;
  std::vector<double> trackAngles;
};

TEST_F(TemperatureGauge, ValueTextPlacesAndArc) {
  // The sweep follows the Celsius value at 3.6° per degree, whatever the unit: 45 gives 162 and 37
  // gives 133.2, shown as 133. Negative values sweep counter-clockwise: -5 gives -18, which covers
  // 342–360°. The ℉ text is converted: 37 × 9/5 + 32 = 98.6, shown as "99". Each extra character
  // moves the value origin 15 px left (70, 55, 40) and the unit origin 10 px right (102, 112,
  // 122).
  const GaugeCase cases[] = {
      {0, 1, "0", u'℃', {70, 55}, {102, 65}, 0, {}, {0, 20, 90, 180, 340}},
      {45, 1, "45", u'℃', {55, 55}, {112, 65}, 162, {5, 90, 150}, {180, 270, 340}},
      {45, 0, "113", u'℉', {40, 55}, {122, 65}, 162, {5, 90, 150}, {180, 270, 340}},
      {37, 0, "99", u'℉', {55, 55}, {112, 65}, 133, {5, 120}, {150, 270}},
      {100, 1, "100", u'℃', {40, 55}, {122, 65}, 360, {10, 90, 180, 270, 350}, {}},
      {120, 1, "120", u'℃', {40, 55}, {122, 65}, 432, {10, 90, 180, 270, 350}, {}},
      {-5, 1, "-5", u'℃', {55, 55}, {112, 65}, -18, {350, 346}, {20, 90, 180, 330}},
      {-40, 0, "-40", u'℉', {40, 55}, {122, 65}, -144, {330, 230}, {20, 90, 200}},
  };
  for (const GaugeCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The same gauge is reused for every case, so each call replaces the previous value and unit.
    gauge_.SetTemperature(Gauge::kCpu, c.value, TemperatureUnit(c.unit));
    EXPECT_EQ(gauge_.ValueText(), QString::fromLatin1(c.text));
    EXPECT_EQ(gauge_.UnitSymbol(), QString(QChar(c.symbol)));
    EXPECT_EQ(gauge_.Caption(), "CPU");
    EXPECT_EQ(gauge_.ValueOrigin(), c.valueOrigin);
    EXPECT_EQ(gauge_.UnitOrigin(), c.unitOrigin);
    EXPECT_EQ(gauge_.Sweep(), c.sweep);

    const QImage image = Render();
    for (const double degrees : c.valueAngles) {
      EXPECT_TRUE(Near(image.pixel(OnRing(degrees)), CStaticProgress::kValueColor)) << degrees;
    }
    for (const double degrees : c.trackAngles) {
      EXPECT_TRUE(Near(image.pixel(OnRing(degrees)), CStaticProgress::kTrackColor)) << degrees;
    }
    // Without the skin font no text is drawn, so only the arc checks apply.
    if (!gauge_.HasFonts()) {
      continue;
    }
    // The text block starts a glyph's side bearing right of the value origin and ends with
    // the unit symbol, about an em of 12 points (16 px) right of the unit origin.
    const auto [left, right] = WhiteSpan(image, 55, 125);
    EXPECT_GE(left, c.valueOrigin.x() + 4);
    EXPECT_LE(left, c.valueOrigin.x() + 14);
    EXPECT_GE(right, c.unitOrigin.x() + 10);
    EXPECT_LE(right, c.unitOrigin.x() + 22);
    // The caption sits in the rows from 130 down to the bottom. It must start between columns 72
    // and 82 and be more than 25 px wide.
    const auto [captionLeft, captionRight] = WhiteSpan(image, 130, kSide);
    EXPECT_GE(captionLeft, 72);
    EXPECT_LE(captionLeft, 82);
    EXPECT_GT(captionRight, captionLeft + 25);
  }
}

TEST_F(TemperatureGauge, SizesInPointsAreLaidOutAt96Dpi) {
  if (!gauge_.HasFonts()) {
    GTEST_SKIP() << "no CJK font installed";
  }
  gauge_.SetTemperature(Gauge::kCpu, 0, TemperatureUnit(1));
  const QImage image = Render();
  // The digit 0 of a 33 pt font is an em of 44 px; its height is about 0.73 em, where
  // points taken as pixels would give about 24 px.
  int top = -1;
  int bottom = -1;
  for (int y = 55; y < 125; ++y) {
    for (int x = 70; x < 100; ++x) {
      if (White(image.pixel(x, y))) {
        top = top < 0 ? y : top;
        bottom = y;
      }
    }
  }
  // 0.73 × 44 ≈ 32 px, so 29–35 px allows for font differences. About 24 px would fail.
  EXPECT_GE(bottom - top + 1, 29);
  EXPECT_LE(bottom - top + 1, 35);
  // The resolved family must be the skin family itself or the "Noto Sans CJK SC" fallback.
  EXPECT_EQ(SkinFontFamily(), ResolveFontFamily(QString::fromUtf16(kSkinFontFamily)));
  EXPECT_TRUE(SkinFontFamily() == QString::fromUtf16(kSkinFontFamily) ||
              SkinFontFamily() == "Noto Sans CJK SC");
}

TEST_F(TemperatureGauge, RepaintsOnlyOnAChangeAndFollowsTheUnit) {
  // The gauge must sit in a shown parent so that paint events are actually delivered.
  // processEvents flushes the queued updates.
  test::Backdrop parent(300, 300);
  gauge_.setParent(&parent);
  parent.show();
  test::PaintCounter counter;
  gauge_.installEventFilter(&counter);
  gauge_.SetTemperature(Gauge::kGpu, 45, TemperatureUnit(1));
  QApplication::processEvents();
  const int afterFirst = counter.count;
  EXPECT_GE(afterFirst, 1);
  // The gauge, value and unit are all the same as before, so no paint may follow.
  gauge_.SetTemperature(Gauge::kGpu, 45, TemperatureUnit(1));
  QApplication::processEvents();
  EXPECT_EQ(counter.count, afterFirst);
  EXPECT_EQ(gauge_.Caption(), "GPU");

  // Changing only the unit repaints and converts the text. The sweep stays 162 because it follows
  // the Celsius value.
  gauge_.SetTemperature(Gauge::kGpu, 45, TemperatureUnit(0));
  QApplication::processEvents();
  EXPECT_GT(counter.count, afterFirst);
  EXPECT_EQ(gauge_.ValueText(), "113");
  EXPECT_EQ(gauge_.UnitOrigin(), QPointF(122, 65));
  EXPECT_EQ(gauge_.Sweep(), 162);
  // This detaches the fixture's gauge before the local parent is destroyed. A QWidget deletes its
  // children, and gauge_ is a member.
  gauge_.setParent(nullptr);
}

// These are extreme values in both units and for both gauges. Each must fill the ring completely
// in the value colour.
TEST_F(TemperatureGauge, ValuesFarOutsideAnyTemperature) {
  const struct {
    int value;
    int unit;
    Gauge which;
  } cases[] = {{INT_MAX, 0, Gauge::kCpu}, {INT_MIN, 0, Gauge::kGpu}, {INT_MAX, 1, Gauge::kCpu},
               {INT_MIN, 1, Gauge::kGpu}, {99999, 1, Gauge::kCpu},   {-9999, 0, Gauge::kGpu}};
  for (const auto& c : cases) {
    gauge_.SetTemperature(c.which, c.value, TemperatureUnit(c.unit));
    const QImage image = Render();
    // Any sweep of a full turn or more shows the whole ring in the value colour. Long value
    // texts run over the ring's sides, so only its top and bottom are read.
    for (const double degrees : {10.0, 170.0, 190.0, 350.0}) {
      EXPECT_TRUE(Near(image.pixel(OnRing(degrees)), CStaticProgress::kValueColor))
          << c.value << " at " << degrees << ": " << std::hex << image.pixel(OnRing(degrees));
    }
  }
  // The last case was the GPU gauge, so the caption follows the most recent call.
  EXPECT_EQ(gauge_.Caption(), "GPU");
}

// The picture cannot be loaded, so the gauge gets a 0×0 size. Even after being resized to 40×40
// (covering 10..49), the sampled pixels inside and outside it keep the backdrop colour. The parent
// owns and deletes the gauge.
TEST(GaugeWithoutPicture, TakesNoSpaceAndDrawsNothing) {
  test::EnsureApp();
  test::Backdrop parent(60, 60);
  auto* gauge = new CStaticProgress(&parent);
  gauge->position = QPoint(10, 10);
  gauge->SetImage("/nonexistent/Progress.png");
  EXPECT_EQ(gauge->geometry(), QRect(10, 10, 0, 0));
  gauge->SetTemperature(Gauge::kCpu, 50, TemperatureUnit(1));
  gauge->resize(40, 40);
  const QImage image = parent.grab().toImage();
  for (const QPoint at : {QPoint(15, 15), QPoint(30, 30), QPoint(45, 45)}) {
    EXPECT_EQ(image.pixel(at), test::Backdrop::kColor);
  }
}

}  // namespace
}  // namespace quarnel
