// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the drawn artwork against the places the windows give it: every skin picture
// exists, its looks agree in size and it fits where its control sits; the embedded
// backgrounds have their sizes, pixel formats and window shapes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdlib>

#include "backgrounds.h"
#include "ui/controls/skin.h"

namespace quarnel {
namespace {

QString SkinPath(const QString& name) {
  return QStringLiteral(QUARNEL_BIN_DIR "/Resources/") + name;
}

QImage Skin(const QString& name) { return QImage(SkinPath(name)); }

// A picture drawn with its top-left corner at place.topLeft() must stay inside place.
struct Placement {
  const char* file;
  QRect place;
};

// Positions are the controls' own; each box reaches to the next control, the edge of the
// inner box or strip, or the window edge, whichever comes first.
const Placement kPlacements[] = {
    // Main window title strip, 30 px apart; and the page column left of the pages at x 238.
    {"ReCom.png", {915, 20, 30, 40}},
    {"Set.png", {945, 20, 30, 40}},
    {"Min.png", {975, 20, 30, 40}},
    {"Close.png", {1005, 20, 30, 40}},
    {"HD_Mon.png", {35, 95, 203, 90}},
    {"HD_Info.png", {35, 185, 203, 90}},
    {"Tft.png", {35, 275, 203, 90}},
    // Settings popup: visible 82 x 99 from (1, 1); two columns at x 5 and 43, rows at y 10 and 52.
    {"Temp0.png", {5, 10, 38, 42}},
    {"Temp1.png", {43, 10, 40, 42}},
    {"Start.png", {5, 52, 38, 48}},
    {"Version.png", {43, 52, 40, 48}},
    // Version window (430 px wide picture): the close button at (380, 9).
    {"Close.png", {380, 9, 50, 40}},
    // Display configuration page: switches in the left inner box (x 7-315, y 73-297), rows 47 px
    // apart.
    {"Open.png", {220, 105, 95, 47}},
    {"Open.png", {220, 250, 95, 47}},
    {"Open.png", {220, 375, 100, 44}},  // master switch in the bottom-left strip
    {"CBox.png", {180, 52, 60, 21}},
    {"GBox.png", {240, 52, 75, 21}},
    {"Speed.png", {550, 380, 40, 39}},
    {"Speed.png", {630, 380, 40, 39}},
    {"Animation.png", {580, 323, 60, 22}},
    {"Turn.png", {640, 323, 73, 22}},
    {"Tft_Cpu.png", {75, 110, 145, 187}},
    {"Tft_Gpu.png", {75, 110, 145, 187}},
    {"CTempC_H.png", {470, 130, 243, 167}},
    {"CTempF_H.png", {470, 130, 243, 167}},
    {"CFreq_H.png", {470, 130, 243, 167}},
    {"CRpm_H.png", {470, 130, 243, 167}},
    {"CPower_H.png", {470, 130, 243, 167}},
    {"GTempC_H.png", {470, 130, 243, 167}},
    {"GTempF_H.png", {470, 130, 243, 167}},
    {"GFreq_H.png", {470, 130, 243, 167}},
    {"GRpm_H.png", {470, 130, 243, 167}},
    {"GPower_H.png", {470, 130, 243, 167}},
    {"CTempC_V.png", {500, 85, 213, 212}},
    {"CTempF_V.png", {500, 85, 213, 212}},
    {"CFreq_V.png", {500, 85, 213, 212}},
    {"CRpm_V.png", {500, 85, 213, 212}},
    {"CPower_V.png", {500, 85, 213, 212}},
    {"GTempC_V.png", {500, 85, 213, 212}},
    {"GTempF_V.png", {500, 85, 213, 212}},
    {"GFreq_V.png", {500, 85, 213, 212}},
    {"GRpm_V.png", {500, 85, 213, 212}},
    {"GPower_V.png", {500, 85, 213, 212}},
    // Monitor page: gauges above the first bar row (y 230), bars above their value labels.
    {"Progress.png", {70, 18, 400, 212}},
    {"Slider.png", {25, 230, 400, 14}},
    {"Slider_H.png", {25, 230, 400, 14}},
};

TEST(ArtworkTest, EverySkinPictureFitsItsPlace) {
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.file);
    const QImage image = Skin(QString::fromLatin1(p.file));
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(p.place.contains(QRect(p.place.topLeft(), image.size())))
        << image.width() << " x " << image.height();
  }
}

TEST(ArtworkTest, ThreeLookButtonsHaveThreeFilesOfOneSize) {
  const char* const kBases[] = {"ReCom", "Set",   "Min",   "Close",   "HD_Mon",    "HD_Info", "Tft",
                                "Temp0", "Temp1", "Start", "Version", "Animation", "Turn"};
  for (const char* base : kBases) {
    SCOPED_TRACE(base);
    const QImage normal = Skin(QString::fromLatin1(base) + QStringLiteral(".png"));
    ASSERT_FALSE(normal.isNull());
    for (const char* suffix : {"_P", "_H"}) {
      const QImage look =
          Skin(QString::fromLatin1(base) + QLatin1String(suffix) + QStringLiteral(".png"));
      ASSERT_FALSE(look.isNull()) << suffix;
      EXPECT_EQ(look.size(), normal.size()) << suffix;
    }
  }
  // Two-picture controls: the lit look replaces the plain one in the same place.
  const char* const kPairs[][2] = {{"Open.png", "Open_H.png"},
                                   {"Speed.png", "Speed_H.png"},
                                   {"CBox.png", "CBox_H.png"},
                                   {"GBox.png", "GBox_H.png"},
                                   {"Slider.png", "Slider_H.png"}};
  for (const auto& pair : kPairs) {
    SCOPED_TRACE(pair[0]);
    EXPECT_EQ(Skin(QString::fromLatin1(pair[0])).size(), Skin(QString::fromLatin1(pair[1])).size());
  }
}

TEST(ArtworkTest, TilesAreLandscapeOrPortraitByTheirSuffix) {
  for (const char* metric : {"CTempF", "CTempC", "CFreq", "CRpm", "CPower", "GTempF", "GTempC",
                             "GFreq", "GRpm", "GPower"}) {
    SCOPED_TRACE(metric);
    const QImage landscape = Skin(QString::fromLatin1(metric) + QStringLiteral("_H.png"));
    const QImage portrait = Skin(QString::fromLatin1(metric) + QStringLiteral("_V.png"));
    ASSERT_FALSE(landscape.isNull());
    ASSERT_FALSE(portrait.isNull());
    EXPECT_GT(landscape.width(), landscape.height());
    EXPECT_GT(portrait.height(), portrait.width());
  }
}

TEST(ArtworkTest, GaugePictureHoldsTheRing) {
  // The ring is drawn in the rectangle (6, 6, 178 x 178) with a pen 10.5 px wide.
  const QImage gauge = Skin(QStringLiteral("Progress.png"));
  EXPECT_GE(gauge.width(), 190);
  EXPECT_GE(gauge.height(), 190);
}

struct BackgroundCase {
  int id;
  QSize size;
  bool alpha;
};

const BackgroundCase kBackgrounds[] = {
    {333, {1051, 601}, true}, {334, {720, 421}, true}, {335, {718, 420}, true},
    {336, {83, 101}, true},   {337, {430, 261}, true}, {338, {720, 421}, false},
};

QImage Background(int id) { return QImage(EmbeddedBackgroundPath(id)); }

bool Opaque(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) == 255; }

TEST(ArtworkTest, BackgroundsAreEmbeddedWithTheirSizesAndFormats) {
  for (const BackgroundCase& c : kBackgrounds) {
    SCOPED_TRACE(c.id);
    // Where the windows look for it is where the resource library put it.
    EXPECT_EQ(EmbeddedBackgroundPath(c.id),
              QStringLiteral(":/quarnel/backgrounds/%1.png").arg(c.id));
    const QImage image = Background(c.id);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
  }
}

TEST(ArtworkTest, MainBackgroundIsARoundedFieldInsideItsEdges) {
  const QImage image = Background(333);
  ASSERT_EQ(image.size(), QSize(1051, 601));
  for (int x = 0; x < 1051; ++x) EXPECT_FALSE(Opaque(image, x, 0)) << x;
  for (int y = 0; y < 601; ++y) {
    EXPECT_FALSE(Opaque(image, 0, y)) << y;
    EXPECT_FALSE(Opaque(image, 1050, y)) << y;
  }
  // Rounded corners of the visible 1049 x 600 window; the straight edges are opaque.
  for (const QPoint corner : {QPoint(1, 1), QPoint(1049, 1), QPoint(1, 599), QPoint(1049, 599)}) {
    EXPECT_FALSE(Opaque(image, corner.x(), corner.y())) << corner.x() << "," << corner.y();
  }
  for (int x = 13; x <= 1037; ++x) {
    EXPECT_TRUE(Opaque(image, x, 1));
    EXPECT_TRUE(Opaque(image, x, 599));
  }
  for (int y = 13; y <= 587; ++y) {
    EXPECT_TRUE(Opaque(image, 1, y));
    EXPECT_TRUE(Opaque(image, 1049, y));
  }
  // The field colour, at a spot with neither logo, lines nor waves.
  EXPECT_EQ(image.pixelColor(300, 10), QColor(43, 47, 63));
}

TEST(ArtworkTest, PageBackgroundsAreOpaqueInsideTheirEdges) {
  // Monitor page: the top row and the first and last columns are partly transparent.
  const QImage monitor = Background(334);
  ASSERT_EQ(monitor.size(), QSize(720, 421));
  for (int y = 0; y < 421; ++y) {
    for (int x = 0; x < 720; ++x) {
      const int alpha = qAlpha(monitor.pixel(x, y));
      if (y == 0 || x == 0 || x == 719) {
        ASSERT_GT(alpha, 0) << x << "," << y;
        ASSERT_LT(alpha, 255) << x << "," << y;
      } else {
        ASSERT_EQ(alpha, 255) << x << "," << y;
      }
    }
  }
  const QImage information = Background(335);
  ASSERT_FALSE(information.isNull());
  for (int y = 0; y < information.height(); ++y) {
    for (int x = 0; x < information.width(); ++x)
      ASSERT_TRUE(Opaque(information, x, y)) << x << "," << y;
  }
}

TEST(ArtworkTest, SettingsBackgroundIsOpaqueExactlyOnTheInnerRectangle) {
  const QImage image = Background(336);
  ASSERT_EQ(image.size(), QSize(83, 101));
  const QRect inner(1, 1, 82, 99);
  for (int y = 0; y < 101; ++y) {
    for (int x = 0; x < 83; ++x) {
      ASSERT_EQ(Opaque(image, x, y), inner.contains(x, y)) << x << "," << y;
      ASSERT_GT(qAlpha(image.pixel(x, y)), 0) << x << "," << y;  // partly, not fully, transparent
    }
  }
  EXPECT_EQ(image.pixelColor(40, 30), QColor(68, 79, 100));
}

TEST(ArtworkTest, VersionBackgroundIsRoundedWithOpenTopAndBottomRows) {
  const QImage image = Background(337);
  ASSERT_EQ(image.size(), QSize(430, 261));
  for (int x = 0; x < 430; ++x) {
    EXPECT_FALSE(Opaque(image, x, 0)) << x;
    EXPECT_FALSE(Opaque(image, x, 260)) << x;
  }
  for (const QPoint corner : {QPoint(0, 1), QPoint(429, 1), QPoint(0, 259), QPoint(429, 259)}) {
    EXPECT_FALSE(Opaque(image, corner.x(), corner.y())) << corner.x() << "," << corner.y();
  }
  EXPECT_TRUE(Opaque(image, 215, 1));
  EXPECT_TRUE(Opaque(image, 0, 130));
  EXPECT_EQ(image.pixelColor(200, 60), QColor(89, 104, 129));
}

// The pictures with captions are drawn again in English into en/: each one in the same
// size and shape as its Chinese one, with other captions; no other picture is drawn twice.
TEST(ArtworkTest, EnglishPicturesReplaceTheCaptionedOnesOneForOne) {
  QStringList captioned;
  for (const char* base :
       {"HD_Mon", "HD_Info", "Tft", "Temp0", "Temp1", "Start", "Version", "Animation", "Turn"}) {
    for (const char* suffix : {"", "_P", "_H"}) {
      captioned << QString::fromLatin1(base) + QLatin1String(suffix) + QStringLiteral(".png");
    }
  }
  captioned << QStringLiteral("Tft_Cpu.png") << QStringLiteral("Tft_Gpu.png");
  for (const char* metric : {"CTempF", "CTempC", "CFreq", "CRpm", "CPower", "GTempF", "GTempC",
                             "GFreq", "GRpm", "GPower"}) {
    captioned << QString::fromLatin1(metric) + QStringLiteral("_H.png")
              << QString::fromLatin1(metric) + QStringLiteral("_V.png");
  }
  QStringList dense = captioned;
  dense.replaceInStrings(QStringLiteral(".png"), QStringLiteral("@2x.png"));
  QStringList drawn = QDir(SkinPath(QStringLiteral("en"))).entryList(QDir::Files);
  drawn.sort();
  QStringList expected = captioned + dense;
  expected.sort();
  EXPECT_EQ(drawn, expected);
  for (const QString& name : captioned) {
    SCOPED_TRACE(name.toStdString());
    const QImage chinese = Skin(name);
    const QImage english = Skin(QStringLiteral("en/") + name);
    ASSERT_FALSE(english.isNull());
    EXPECT_EQ(english.size(), chinese.size());
    EXPECT_NE(english, chinese);
  }
}

TEST(ArtworkTest, EnglishBackgroundsKeepTheWindowShapes) {
  for (const int id : {334, 337, 338}) {
    SCOPED_TRACE(id);
    const QImage chinese = Background(id);
    const QImage english(QStringLiteral(":/quarnel/backgrounds/en/%1.png").arg(id));
    ASSERT_EQ(english.size(), chinese.size());
    EXPECT_EQ(english.hasAlphaChannel(), chinese.hasAlphaChannel());
    EXPECT_NE(english, chinese);
    for (int y = 0; y < chinese.height(); ++y) {
      for (int x = 0; x < chinese.width(); ++x) {
        ASSERT_EQ(Opaque(english, x, y), Opaque(chinese, x, y)) << x << "," << y;
      }
    }
  }
  // Backgrounds without captions exist once.
  for (const int id : {333, 335, 336}) {
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/quarnel/backgrounds/en/%1.png").arg(id))) << id;
  }
}

// Mean difference per channel between a picture and its dense drawing brought down to the
// picture's size: small when both show the same thing in the same place. Small captions
// differ by up to about 13 from their own antialiasing; a caption moved by 3 px gives about
// 21, a drawing left at one pixel per unit about 47.
double MeanDifference(const QImage& plain, const QImage& dense) {
  const QImage a = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = dense.scaled(plain.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  }
  return sum / (4.0 * a.width() * a.height());
}

// Every picture and background, in both languages, has a drawing at two pixels per unit:
// exactly twice its size, in its format, showing the same picture. The dense drawing of a
// window background never shows where the plain one, which cuts the window, is empty.
TEST(ArtworkTest, EveryPictureHasADenseDrawingOfTheSamePicture) {
  QStringList plainFiles;
  for (const QString& folder : {QString(), QStringLiteral("en/")}) {
    for (const QString& name : QDir(SkinPath(folder)).entryList({"*.png"}, QDir::Files)) {
      if (!name.endsWith(QStringLiteral("@2x.png"))) plainFiles << SkinPath(folder + name);
    }
  }
  for (const BackgroundCase& c : kBackgrounds) plainFiles << EmbeddedBackgroundPath(c.id);
  for (const int id : {334, 337, 338}) {
    plainFiles << QStringLiteral(":/quarnel/backgrounds/en/%1.png").arg(id);
  }
  ASSERT_GT(plainFiles.size(), 100);
  for (const QString& path : plainFiles) {
    SCOPED_TRACE(path.toStdString());
    QString densePath = path;
    densePath.replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
    const QImage plain(path);
    const QImage dense(densePath);
    ASSERT_FALSE(dense.isNull());
    EXPECT_EQ(dense.size(), plain.size() * 2);
    EXPECT_EQ(dense.hasAlphaChannel(), plain.hasAlphaChannel());
    EXPECT_LT(MeanDifference(plain, dense), 16.0);
  }
  for (const BackgroundCase& c : kBackgrounds) {
    SCOPED_TRACE(c.id);
    const QImage plain = Background(c.id);
    const QImage dense(QStringLiteral(":/quarnel/backgrounds/%1@2x.png").arg(c.id));
    for (int y = 0; y < plain.height(); ++y) {
      for (int x = 0; x < plain.width(); ++x) {
        if (qAlpha(plain.pixel(x, y)) != 0) continue;
        for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
          ASSERT_LT(qAlpha(dense.pixel(2 * x + d.x(), 2 * y + d.y())), 255) << x << "," << y;
        }
      }
    }
  }
}

TEST(ArtworkTest, ProgramIconIsEmbedded) {
  const QImage icon(ProgramIconPath(false));
  EXPECT_EQ(icon.size(), QSize(256, 256));
  EXPECT_TRUE(QFile::exists(ProgramIconPath(true)));
}

}  // namespace
}  // namespace quarnel
