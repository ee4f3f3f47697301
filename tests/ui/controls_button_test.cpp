// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "controls_test_support.h"
#include "ui/controls/button_ex.h"

namespace quarnel {
namespace {

using Look = CButtonEx::Look;

// One distinct opaque colour per picture, so the grabbed pixel tells which picture is shown.
constexpr QRgb kNormal = 0xFFD04040;
constexpr QRgb kPressed = 0xFF40D040;
constexpr QRgb kHover = 0xFF4040D0;
constexpr QRgb kOther = 0xFFD0D040;
const QPoint kInside(20, 10);  // a point of the picture, relative to the button

// Which inputs Do sends before the shown look is checked.
enum class Action { None, Hover, Press, HoverAndPress };

class Button : public test::WithApp {
 protected:
  // Rebuilds the pictures, a 120 x 60 backdrop and a button at (30, 15). emplace destroys any
  // earlier backdrop, and with it the earlier button, so calling SetUp again inside a test starts
  // anew.
  void SetUp() override {
    test::EnsureApp();
    ASSERT_TRUE(dir_.isValid());
    normal_ = Picture("Set.png", kNormal);
    pressed_ = Picture("Set_P.png", kPressed);
    hover_ = Picture("Set_H.png", kHover);
    parent_.emplace(120, 60);
    button_ = new CButtonEx(&*parent_);
    button_->position = QPoint(30, 15);
    button_->SetImages(normal_, pressed_, hover_);
    parent_->show();
  }

  // 40 x 20 with a transparent first column, where the parent must show through.
  QString Picture(const QString& name, QRgb colour) {
    QImage image = test::SolidImage(40, 20, colour);
    for (int y = 0; y < 20; ++y) {
      // Column 0 is made fully transparent; Shown checks it for the backdrop colour.
      image.setPixel(0, y, 0x00000000);
    }
    return test::SavePng(image, dir_.filePath(name));
  }

  // Grabbing paints the button, so each call renders its current look. It asserts that the
  // transparent first column shows the backdrop and returns the colour at kInside.
  QRgb Shown() {
    const QImage image = parent_->grab().toImage();
    EXPECT_EQ(image.pixel(button_->position + QPoint(0, 10)), test::Backdrop::kColor);
    return image.pixel(button_->position + kInside);
  }

  // Sends the enter event straight to the button at kInside, without moving the real cursor.
  void Enter() {
    const QPointF local(kInside);
    QEnterEvent enter(local, local, QPointF(button_->mapToGlobal(kInside)));
    QCoreApplication::sendEvent(button_, &enter);
  }
  void Leave() {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button_, &leave);
  }
  // For HoverAndPress the entry comes before the press, as with a real pointer.
  void Do(Action action) {
    if (action == Action::Hover || action == Action::HoverAndPress) {
      Enter();
    }
    if (action == Action::Press || action == Action::HoverAndPress) {
      QTest::mousePress(button_, Qt::LeftButton, Qt::NoModifier, kInside);
    }
  }

  QTemporaryDir dir_;
  QString normal_;
  QString pressed_;
  QString hover_;
  std::optional<test::Backdrop> parent_;
  CButtonEx* button_ = nullptr;
};

TEST_F(Button, TakesTheNormalPictureSizeAtItsPosition) {
  EXPECT_EQ(button_->geometry(), QRect(30, 15, 40, 20));
}

// heldDown always shows the pressed picture. With checkDriven, check 0 shows normal and check 1
// shows pressed, whatever the pointer does. Check 2 keeps the look last painted: pressed after a
// check-1 paint, normal after a check-0 paint or when nothing was painted before.
TEST_F(Button, LooksPinnedOrFollowingTheMouse) {
  const struct {
    const char* name;
    bool heldDown;
    bool checkDriven;
    std::optional<int> firstCheck;  // painted once before `check` is set
    int check;
    Action action;
    QRgb expected;
  } cases[] = {
      {"plain", false, false, {}, 0, Action::None, kNormal},
      {"plain hover", false, false, {}, 0, Action::Hover, kHover},
      {"plain pressed", false, false, {}, 0, Action::HoverAndPress, kPressed},
      {"held down", true, false, {}, 0, Action::None, kPressed},
      {"held down under the pointer", true, false, {}, 0, Action::Hover, kPressed},
      {"held down and pushed", true, true, {}, 0, Action::HoverAndPress, kPressed},
      {"check 0", false, true, {}, 0, Action::Hover, kNormal},
      {"check 0 pushed", false, true, {}, 0, Action::HoverAndPress, kNormal},
      {"check 1", false, true, {}, 1, Action::None, kPressed},
      {"check 1 under the pointer", false, true, {}, 1, Action::Hover, kPressed},
      {"check 2 after pressed", false, true, 1, 2, Action::Hover, kPressed},
      {"check 2 after normal", false, true, 0, 2, Action::HoverAndPress, kNormal},
      {"check 2 first", false, true, {}, 2, Action::Hover, kNormal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the fixture, so no look carries over from the previous case.
    SetUp();
    button_->heldDown = c.heldDown;
    button_->checkDriven = c.checkDriven;
    if (c.firstCheck) {
      button_->check = *c.firstCheck;
      // This first paint gives check 2 a look to keep.
      Shown();
    }
    button_->check = c.check;
    Do(c.action);
    EXPECT_EQ(Shown(), c.expected);
  }
}

// Releasing with the pointer still inside gives the hover look, and only the Leave event brings
// back normal.
TEST_F(Button, ClickGoesPressedThenHoverThenNormal) {
  Enter();
  QTest::mousePress(button_, Qt::LeftButton, Qt::NoModifier, kInside);
  EXPECT_EQ(Shown(), kPressed);
  EXPECT_EQ(button_->CurrentLook(), Look::Pressed);
  QTest::mouseRelease(button_, Qt::LeftButton, Qt::NoModifier, kInside);
  EXPECT_EQ(Shown(), kHover);
  Leave();
  EXPECT_EQ(Shown(), kNormal);
}

// SetImages alone does not change what is drawn; the old rendering stays until DiscardRenderings.
// The look pinned by check 2 is the normal one, which after the rebuild is the new picture.
TEST_F(Button, NewPicturesShowAfterDiscardRenderings) {
  EXPECT_EQ(Shown(), kNormal);
  const QString other = Picture("Other.png", kOther);
  button_->SetImages(other, pressed_, hover_);
  EXPECT_EQ(Shown(), kNormal);
  button_->DiscardRenderings();
  EXPECT_EQ(Shown(), kOther);
  // A look pinned by `check` 2 survives the rebuild.
  button_->checkDriven = true;
  button_->check = 2;
  EXPECT_EQ(Shown(), kOther);
  button_->DiscardRenderings();
  EXPECT_EQ(Shown(), kOther);
}

TEST_F(Button, MissingPictures) {
  const QString none = dir_.filePath("none.png");
  // Only the normal picture exists from here on.
  button_->SetImages(normal_, none, none);
  button_->DiscardRenderings();
  Enter();
  // The missing hover look shows the parent alone.
  EXPECT_EQ(Shown(), test::Backdrop::kColor);
  button_->SetImages(none, pressed_, hover_);
  // Without a normal picture the button shrinks to 0 x 0 at its position.
  EXPECT_EQ(button_->geometry(), QRect(30, 15, 0, 0));
  button_->DiscardRenderings();
  // A point where the picture used to be now shows the backdrop.
  EXPECT_EQ(parent_->grab().toImage().pixel(30 + 5, 15 + 5), test::Backdrop::kColor);
}

}  // namespace
}  // namespace quarnel
