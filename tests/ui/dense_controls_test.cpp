// SPDX-License-Identifier: GPL-3.0-or-later
// On a screen with two pixels per unit every kind of skinned control paints its picture's
// denser drawing pixel for pixel, not the plain picture enlarged; the window shapes stay
// those of the plain pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QtGlobal>
#include <cstdlib>

#include "controls_test_support.h"
#include "support/temp_folder.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/image_ex.h"
#include "ui/controls/skin.h"
#include "ui/controls/skin_image.h"
#include "ui/controls/skinned_page.h"
#include "ui/controls/slider_ex.h"
#include "ui/controls/static_progress.h"

namespace quarnel {
namespace {

// Read by Qt when the application is made, which happens after main() starts.
const bool kDenseScreen = qputenv("QT_SCALE_FACTOR", "2");

const QString kSkin = QStringLiteral(QUARNEL_BIN_DIR "/Resources/");

QImage Dense(const QString& name) { return QImage(kSkin + name.chopped(4) + "@2x.png"); }

// Pixels of `area` (device pixels) where the painted picture differs from the reference by
// more than 2 in a channel, alpha included.
int Mismatches(const QImage& painted, const QImage& reference, const QRect& area) {
  const QImage a = painted.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      if (!test::Near(p, q, 2) || std::abs(qAlpha(p) - qAlpha(q)) > 2) ++count;
    }
  }
  return count;
}

// The painted control matches the dense drawing in `area` and, so the comparison can tell
// them apart, the plain picture enlarged does not.
void ExpectDense(QWidget& control, const QString& name, QRect area = QRect()) {
  SCOPED_TRACE(name.toStdString());
  const QImage dense = Dense(name);
  ASSERT_FALSE(dense.isNull());
  // Rendered alone onto transparency, so translucent pixels compare too.
  QImage grabbed(control.size() * 2, QImage::Format_ARGB32_Premultiplied);
  grabbed.setDevicePixelRatio(2);
  grabbed.fill(Qt::transparent);
  control.render(&grabbed, QPoint(), QRegion(), QWidget::DrawChildren);
  ASSERT_EQ(grabbed.size(), dense.size());
  if (area.isNull()) area = dense.rect();
  EXPECT_EQ(Mismatches(grabbed, dense, area), 0);
  const QImage enlarged =
      QImage(kSkin + name).scaled(dense.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_GT(Mismatches(enlarged, dense, area), 40);
}

class DenseControlsTest : public test::WithApp {};

TEST_F(DenseControlsTest, EveryKindOfControlPaintsTheDenseDrawing) {
  ASSERT_TRUE(kDenseScreen);
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0);

  CButtonEx button;
  button.SetImages(kSkin + "Set.png", kSkin + "Set_P.png", kSkin + "Set_H.png");
  EXPECT_EQ(button.size(), QImage(kSkin + "Set.png").size());
  ExpectDense(button, QStringLiteral("Set.png"));

  CImageEx picture;
  picture.SetImage(kSkin + "CTempC_H.png", false);
  picture.resize(picture.PictureWidth(), picture.PictureHeight());
  ExpectDense(picture, QStringLiteral("CTempC_H.png"));

  CSliderEx bar;
  bar.SetRange(0, 100);
  bar.SetImages(kSkin + "Slider.png", kSkin + "Slider_H.png", QString());
  bar.SetValue(0);
  ExpectDense(bar, QStringLiteral("Slider.png"));

  // Without fonts the gauge draws no text; inside its ring (radius 84 around the centre at
  // 95, 95) only its picture shows.
  CStaticProgress gauge;
  gauge.SetImage(kSkin + "Progress.png");
  ExpectDense(gauge, QStringLiteral("Progress.png"), QRect(76, 76, 228, 228));
}

TEST_F(DenseControlsTest, WindowBackgroundIsDenseWhileItsShapeStaysThePlainOne) {
  SkinnedPage<QWidget> popup(nullptr, 336);
  const QImage plain(QStringLiteral(":/quarnel/backgrounds/336.png"));
  popup.resize(plain.size());
  EXPECT_EQ(popup.mask(), popup.mask() & QRegion(plain.rect()));
  EXPECT_EQ(popup.background(), plain);
  const QImage dense(QStringLiteral(":/quarnel/backgrounds/336@2x.png"));
  const QImage grabbed = popup.grab().toImage();
  // Inside the shape, away from its cut edges.
  EXPECT_EQ(Mismatches(grabbed, dense, QRect(4, 4, dense.width() - 8, dense.height() - 8)), 0);
}

TEST_F(DenseControlsTest, DenseDrawingIsTakenOnlyAtTwiceThePlainSize) {
  testing::TempFolder folder;
  const QString dir = QString::fromStdString(folder.path().string()) + "/";
  const auto save = [&](const QString& name, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir + name, "PNG"));
  };
  save("Fits.png", {10, 6});
  save("Fits@2x.png", {20, 12});
  save("Wrong.png", {10, 6});
  save("Wrong@2x.png", {30, 18});
  save("Alone.png", {10, 6});
  save("Orphan@2x.png", {20, 12});
  const struct {
    const char* name;
    QSize size;
    bool dense;
  } cases[] = {{"Fits.png", {10, 6}, true},
               {"Wrong.png", {10, 6}, false},
               {"Alone.png", {10, 6}, false},
               {"Orphan.png", {0, 0}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SkinImage image = SkinImage::Load(dir + c.name);
    EXPECT_EQ(image.size(), c.size);
    // A screen at 1x never pays for the dense drawing.
    EXPECT_EQ(&image.For(1.0), &image.plain());
    EXPECT_TRUE(image.isNull() || !image.denseLoaded());
    EXPECT_EQ(!image.dense().isNull(), c.dense);
    EXPECT_TRUE(image.denseLoaded());
    // Sizes are the plain picture's in any case; the dense drawing counts in units too.
    if (c.dense) {
      EXPECT_EQ(image.dense().deviceIndependentSize(), QSizeF(c.size));
    }
    EXPECT_EQ(&image.For(2.0), c.dense ? &image.dense() : &image.plain());
    EXPECT_EQ(&image.For(1.0), &image.plain());
  }
}

// A window hidden to the tray lets go of the dense drawings; a button painted afterwards
// decodes them again and still paints them pixel for pixel.
TEST_F(DenseControlsTest, ReleasedDenseDrawingsAreDecodedAgainWhenPainted) {
  CButtonEx button;
  button.SetImages(kSkin + "Temp0.png", kSkin + "Temp0_P.png", kSkin + "Temp0_H.png");
  const SkinImage shared = SkinImage::Load(kSkin + "Temp0.png");
  ASSERT_FALSE(shared.dense().isNull());
  ExpectDense(button, "Temp0.png");

  SkinImage::ReleaseDenseDrawings();
  EXPECT_FALSE(shared.denseLoaded());
  EXPECT_FALSE(shared.dense().isNull());
  button.DiscardRenderings();
  ExpectDense(button, "Temp0.png");
}

}  // namespace
}  // namespace quarnel
