// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>

#include "controls_test_support.h"
#include "ui/controls/skin_font.h"
#include "ui/controls/static_ex.h"

namespace quarnel {
namespace {

// The parent is built in SetUp with emplace and owns the label, which is destroyed with it. The
// label covers columns 50 to 139 of the parent.
class Label : public test::WithApp {
 protected:
  void SetUp() override {
    test::EnsureApp();
    parent_.emplace(200, 60);
    label_ = new CStaticEx(&*parent_);
    label_->SetFont(QString::fromUtf16(kSkinFontFamily), 11);
    label_->SetBrush(QColor(Qt::white));
    label_->setGeometry(50, 20, 90, 25);
    label_->layoutWidth = 90;
    label_->layoutHeight = 25;
    parent_->show();
  }
  static bool White(QRgb pixel) {
    return qRed(pixel) > 160 && qGreen(pixel) > 160 && qBlue(pixel) > 160;
  }
  // Leftmost and rightmost columns of the parent with text pixels; -1 when none.
  std::pair<int, int> TextSpan() {
    // The whole parent is grabbed, so any text painted outside the label's columns would be
    // counted. This lets the tests check that text is cut at the edges.
    const QImage image = parent_->grab().toImage();
    int left = -1;
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (White(image.pixel(x, y))) {
          left = left < 0 ? x : std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    return {left, right};
  }

  std::optional<test::Backdrop> parent_;
  CStaticEx* label_ = nullptr;
};

TEST_F(Label, RepaintsOnlyWhenTheTextChanges) {
  // Flushes the paint caused by show() so the counter starts from a settled state.
  QApplication::processEvents();
  test::PaintCounter counter;
  label_->installEventFilter(&counter);
  const struct {
    QString text;
    int paints;
  } steps[] = {{"45%", 1}, {"45%", 0}, {"46%", 1}, {"46%", 0}, {"", 1}, {"", 0}, {"46%", 1}};
  for (const auto& step : steps) {
    const int before = counter.count;
    label_->SetText(step.text);
    QApplication::processEvents();
    EXPECT_EQ(counter.count - before, step.paints) << step.text.toStdString();
  }
}

TEST_F(Label, HiddenLabelRepaintsTheSameTextOnceShown) {
  label_->hide();
  label_->SetText("1200MHz");
  label_->show();
  QApplication::processEvents();
  test::PaintCounter counter;
  label_->installEventFilter(&counter);
  // No processEvents follows, so the one paint counted must come from SetText itself. The text was
  // set while the label was hidden, and the same text still repaints once it is shown.
  label_->SetText("1200MHz");
  EXPECT_EQ(counter.count, 1);
}

TEST_F(Label, TextIsAlignedAndCutAtTheEdges) {
  if (!label_->HasFont()) {
    GTEST_SKIP() << "no CJK font installed";
  }
  const QString longText = QString("1234567890").repeated(5);
  const struct {
    const char* name;
    int align;
    QString text;
    int minLeft, maxLeft, minRight, maxRight;
  } cases[] = {
      // Right-aligned: the text ends a padding (a sixth of the em) before the right edge.
      {"right", 2, "45%", 80, 120, 130, 139},
      {"right, too long", 2, longText, 50, 50, 130, 139},
      {"left", 0, "45%", 50, 54, 60, 100},
      {"left, too long", 0, longText, 50, 54, 139, 139},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Before each case, originX and originY are reset to 0 so that an offset from the previous
    // case does not carry over.
    label_->TextAlign = c.align;
    label_->originX = 0;
    label_->originY = 0;
    label_->SetText(c.text);
    const auto [left, right] = TextSpan();
    EXPECT_GE(left, c.minLeft);
    EXPECT_LE(left, c.maxLeft);
    EXPECT_GE(right, c.minRight);
    EXPECT_LE(right, c.maxRight);
  }
  label_->TextAlign = 2;
  label_->SetText(longText);
  // The returned span is not used. Grabbing makes the label paint, and painting is what sets
  // originX. A negative originX shifts the long text left so that its end stays visible.
  TextSpan();
  EXPECT_LT(label_->originX, 0.0f);
}

TEST_F(Label, WithoutFontOrBrushOnlyTheBackgroundShows) {
  const struct {
    const char* name;
    QString family;
    double points;
  } cases[] = {{"family not installed", "No Such Family 12345", 11},
               {"zero size", "", 0},
               {"negative size", "", -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    label_->SetFont(c.family.isEmpty() ? QString::fromUtf16(kSkinFontFamily) : c.family, c.points);
    EXPECT_FALSE(label_->HasFont());
    label_->SetText(c.name);
    EXPECT_EQ(TextSpan().first, -1);
  }
  // This label has a font and text but no brush. label_ is cleared, so any white pixel could only
  // come from noBrush.
  CStaticEx* noBrush = new CStaticEx(&*parent_);
  noBrush->SetFont(QString::fromUtf16(kSkinFontFamily), 11);
  noBrush->setGeometry(0, 0, 50, 20);
  noBrush->layoutWidth = 50;
  noBrush->SetText("text");
  label_->SetText("");
  EXPECT_EQ(TextSpan().first, -1);
}

TEST_F(Label, ControlCharactersAndHugeTextsDrawOnOneLine) {
  const QString texts[] = {
      QString("a\tb\nc\rd"), QString(QChar(0)) + "x" + QChar(1) + QChar(0x1B) + QChar(0x7F),
      QString(100000, QChar('W')), QString(QChar(0xD800)), QString::fromUtf8("温度\u202E45")};
  for (const QString& text : texts) {
    label_->SetText(text);
    const auto [left, right] = TextSpan();
    // Whatever is drawn stays inside the label.
    if (left >= 0) {
      EXPECT_GE(left, 50);
      EXPECT_LE(right, 139);
    }
    EXPECT_EQ(label_->Text(), text);
  }
}

}  // namespace
}  // namespace quarnel
