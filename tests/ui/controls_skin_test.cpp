// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "controls_test_support.h"
#include "support/pipe_file.h"
#include "ui/controls/region.h"
#include "ui/controls/skin.h"

namespace quarnel {
namespace {

using test::SolidImage;

// The pixel-by-pixel rule: start from the full rectangle and remove every pixel whose alpha
// is not 255.
QRegion PerPixelRegion(const QImage& image) {
  // Each pixel is visited once, so XOR with a 1×1 square that is still inside the region only
  // removes it. This is slow but obviously correct.
  QRegion region(0, 0, image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 255) {
        region ^= QRegion(x, y, 1, 1);
      }
    }
  }
  return region;
}

void ExpectSameArea(const QRegion& a, const QRegion& b) {
  // The XOR is empty only when both regions cover the same pixels, however each one splits them
  // into rectangles.
  EXPECT_TRUE((a ^ b).isEmpty()) << "differs in " << (a ^ b).rectCount() << " rectangles";
}

struct ShapeCase {
  const char* name;
  std::function<QImage()> make;
  QRegion expected;
};

QImage SettingsShape() {
  // Rows 0 and 100 and column 0 partly or fully transparent, as the settings popup's picture.
  QImage image = SolidImage(83, 101, 0xFF2B2F3F);
  for (int x = 0; x < 83; ++x) {
    image.setPixel(x, 0, qRgba(43, 47, 63, x % 2 ? 0 : 128));
    image.setPixel(x, 100, qRgba(43, 47, 63, 200));
  }
  for (int y = 0; y < 101; ++y) {
    image.setPixel(0, y, qRgba(43, 47, 63, 0));
  }
  return image;
}

QImage OnePixelAt254() {
  QImage image = SolidImage(10, 10, 0xFFFFFFFF);
  // Alpha 254 is already cut out, because only 255 counts as opaque.
  image.setPixel(4, 6, qRgba(255, 255, 255, 254));
  return image;
}

TEST(BuildRegionFromAlpha, ShapesFromTheAlphaRule) {
  // RGB888 has no alpha, so qAlpha reads 255 everywhere. The premultiplied conversion keeps the
  // same alphas, so it gives the same region.
  const ShapeCase cases[] = {
      {"settings picture", SettingsShape, QRegion(1, 1, 82, 99)},
      {"alpha 254 cut out", OnePixelAt254, QRegion(0, 0, 10, 10) - QRegion(4, 6, 1, 1)},
      {"opaque RGBA", [] { return SolidImage(720, 421, 0xFF000000); }, QRegion(0, 0, 720, 421)},
      {"no alpha channel",
       [] { return SolidImage(7, 5, 0xFF102030).convertToFormat(QImage::Format_RGB888); },
       QRegion(0, 0, 7, 5)},
      {"fully transparent", [] { return SolidImage(9, 9, 0x00000000); }, QRegion()},
      {"null picture", [] { return QImage(); }, QRegion()},
      {"premultiplied",
       [] { return SettingsShape().convertToFormat(QImage::Format_ARGB32_Premultiplied); },
       QRegion(1, 1, 82, 99)},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = c.make();
    const QRegion region = BuildRegionFromAlpha(image);
    ExpectSameArea(region, c.expected);
    ExpectSameArea(region, PerPixelRegion(image));
  }
  // The settings shape is one rectangle, exactly.
  EXPECT_EQ(BuildRegionFromAlpha(SettingsShape()).rectCount(), 1);
  EXPECT_EQ(BuildRegionFromAlpha(SettingsShape()).boundingRect(), QRect(1, 1, 82, 99));
}

TEST(BuildRegionFromAlpha, MatchesPerPixelRuleOnIrregularShapes) {
  // A fixed seed keeps the image the same from run to run. bounded(255) gives 0–254, so every
  // chosen pixel is cut out.
  QRandomGenerator random(20261216);
  for (const int percentCut : {1, 30, 90}) {
    QImage image = SolidImage(61, 47, 0xFF000000);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (random.bounded(100) < percentCut) {
          image.setPixel(x, y, qRgba(0, 0, 0, random.bounded(255)));
        }
      }
    }
    // Identical neighbouring rows exercise the merging of rows into one band.
    for (int y = 20; y < 30; ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Rows 20–29 copy row 19, with every third column forced opaque. They are identical to
        // each other but differ from row 19.
        image.setPixel(x, y, image.pixel(x, 19) | (x % 3 ? 0 : 0xFF000000u));
      }
    }
    SCOPED_TRACE(percentCut);
    const QRegion region = BuildRegionFromAlpha(image);
    ExpectSameArea(region, PerPixelRegion(image));
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // ASSERT ends the test at the first wrong pixel, rather than reporting thousands of
        // failures.
        ASSERT_EQ(region.contains(QPoint(x, y)), qAlpha(image.pixel(x, y)) == 255) << x << "," << y;
      }
    }
  }
}

TEST(BuildRegionFromAlpha, RoundedCornersOfALargePicture) {
  QImage image(1051, 601, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(43, 47, 63));
    // The antialiased rounded corners, and edges offset by half a pixel, give partial alpha. Pixel
    // (1050, 300) is half covered by the edge at 1050.5, so it is excluded.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 1050.0, 600.0), 12, 12);
  }
  const QRegion region = BuildRegionFromAlpha(image);
  ExpectSameArea(region, PerPixelRegion(image));
  EXPECT_FALSE(region.contains(QPoint(0, 0)));
  EXPECT_FALSE(region.contains(QPoint(1050, 300)));
  EXPECT_TRUE(region.contains(QPoint(525, 300)));
}

class SkinFiles : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString Pipe() {
    // Each PipeFile is kept in pipes_, so the pipe exists until the fixture is destroyed.
    pipes_.push_back(std::make_unique<testing::PipeFile>(dir_.path().toStdU16String()));
    EXPECT_FALSE(pipes_.back()->Path().empty());
    return QString::fromStdU16String(pipes_.back()->Path().u16string());
  }

  QString Write(const QString& name, const QByteArray& bytes) const {
    QFile file(Path(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // The path is returned so a case list can create a file and name it in one expression.
    return Path(name);
  }
  static QByteArray PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }
  QTemporaryDir dir_;
  std::vector<std::unique_ptr<testing::PipeFile>> pipes_;
};

// A PNG whose header claims a picture far beyond what may be decoded.
QByteArray HugeHeaderPng(QByteArray png) {
  // Writes value big-endian, as PNG stores its integers.
  auto put32 = [&png](int at, quint32 value) {
    for (int i = 0; i < 4; ++i) {
      png[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
  };
  // The IHDR data follows the 8-byte signature, the length field and "IHDR" at 12–15. Width is at
  // 16, height at 20, and the other header bytes run up to 28.
  put32(16, 200000);  // IHDR width
  put32(20, 200000);  // IHDR height
  // The chunk CRC covers type and data (bytes 12-28).
  quint32 crc = 0xFFFFFFFFu;
  for (int i = 12; i < 29; ++i) {
    crc ^= static_cast<quint8>(png[i]);
    for (int bit = 0; bit < 8; ++bit) {
      // This is the bitwise reflected CRC-32. 0u - (crc & 1) is all ones when the low bit is set,
      // which applies the polynomial, and zero otherwise.
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  // The stored CRC is the complement of the register, written at 29, right after the 13 data
  // bytes.
  put32(29, ~crc);
  return png;
}

TEST_F(SkinFiles, BadFilesGiveAnEmptyPicture) {
  ASSERT_TRUE(dir_.isValid());
  // Random pixels barely compress, so cutting the PNG in half leaves it ending inside its image
  // data.
  QImage noisy = SolidImage(64, 64, 0xFF000000);
  QRandomGenerator random(7);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      noisy.setPixel(x, y, random.generate() | 0xFF000000u);
    }
  }
  const QByteArray png = PngBytes(noisy);
  QByteArray bitmap;
  {
    QBuffer buffer(&bitmap);
    buffer.open(QIODevice::WriteOnly);
    // BMP data stored under a .png name, so the content does not match the name.
    noisy.save(&buffer, "BMP");
  }
  const struct {
    const char* name;
    QString path;
  } cases[] = {
      {"missing", Path("missing.png")},
      {"empty file", Write("empty.png", QByteArray())},
      {"truncated", Write("truncated.png", png.left(png.size() / 2))},
      {"signature only", Write("signature.png", png.left(8))},
      {"text", Write("text.png", "not a picture at all\n")},
      {"another format", Write("bitmap.png", bitmap)},
      {"huge", Write("huge.png", HugeHeaderPng(png))},
      {"folder", dir_.path()},
      {"empty path", QString()},
      // Opening a pipe for reading waits for a writer: the window would never appear.
      {"pipe", Pipe()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = LoadSkinImage(c.path);
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(image.size(), QSize(0, 0));
    // Every bad input must give a null 0×0 picture and therefore an empty region.
    EXPECT_TRUE(BuildRegionFromAlpha(image).isEmpty());
  }
}

TEST_F(SkinFiles, GoodFileLoadsAtItsSize) {
  ASSERT_TRUE(dir_.isValid());
  // Alpha 0x80 checks that translucency survives loading, and (4, 2) is the one opaque white
  // pixel.
  QImage source = SolidImage(5, 3, 0x8011AA33);
  source.setPixel(4, 2, 0xFFFFFFFF);
  const QImage image = LoadSkinImage(Write("Set.png", PngBytes(source)));
  ASSERT_EQ(image.size(), QSize(5, 3));
  EXPECT_EQ(image.pixel(4, 2), 0xFFFFFFFFu);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0x80);
}

TEST_F(SkinFiles, SkinFolderBesideTheExecutableFirst) {
  ASSERT_TRUE(dir_.isValid());
  const QString exeDir = Path("bin");
  const QString dataDir = Path("share/quarnel");
  QDir().mkpath(exeDir);
  // Without bin/Resources the data folder is chosen even though it was never created. Once
  // bin/Resources exists it wins. Both results end with a slash.
  EXPECT_EQ(ResolveSkinFolder(exeDir, dataDir), dataDir + "/Resources/");
  QDir().mkpath(exeDir + "/Resources");
  EXPECT_EQ(ResolveSkinFolder(exeDir, dataDir), exeDir + "/Resources/");
}

TEST(LoadPngResource, AbsentResourceGivesAnEmptyPicture) {
  // Neither -1 nor 999 names a resource, so both give a null picture.
  EXPECT_TRUE(LoadPngResource(-1).isNull());
  EXPECT_TRUE(LoadPngResource(999).isNull());
}

}  // namespace
}  // namespace quarnel
