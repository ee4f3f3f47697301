// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "pages_test_support.h"
#include "ui/controls/button_ex.h"
#include "ui/layout/version.h"
#include "ui/pages/setting_dlg.h"
#include "ui/pages/version_dlg.h"

namespace quarnel {
namespace {

// Which of the popup's changes was told (0 the unit, 1 autostart), with its byte.
using Change = std::pair<int, std::uint8_t>;
using Look = CButtonEx::Look;

// The main window's place on the screen, and the settings button's (in screen pixels).
const QRect kMainWindow(100, 50, 1049, 600);
const QRect kSettingsButton(1045, 70, 24, 24);
// 82 x 101 hanging from the button's lower-left corner.
const QRect kTarget(1045, 94, 82, 101);

class SettingsPopup : public test::WithApp {
 protected:
  SettingsPopup() {
    main_.setWindowFlags(Qt::FramelessWindowHint);
    main_.setGeometry(kMainWindow);
    main_.show();
  }

  CSettingDlg& Make(std::uint8_t unit, std::uint8_t autoStart) {
    popup_.emplace(
        &main_, kTarget,
        CSettingDlg::Changes{
            .unit = [this](TemperatureUnit value) { changes_.emplace_back(0, UnitByte(value)); },
            .autoStart =
                [this](AutoStart value) { changes_.emplace_back(1, AutoStartByte(value)); }},
        kSettingsButton);
    popup_->SetValues(test::BuiltSkinFolder(), TemperatureUnit{unit}, AutoStart{autoStart});
    return *popup_;
  }

  CSettingDlg& Open(std::uint8_t unit, std::uint8_t autoStart) {
    Make(unit, autoStart).show();
    return *popup_;
  }

  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

  // Through the platform, as a user's click comes: an open popup sees it first.
  void ClickOnMainWindow() {
    QTest::mouseClick(main_.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
  }

  static void PointerInAndOut(CSettingDlg& popup) {
    QTest::mouseMove(&popup, QPoint(40, 50));
    QTest::mouseMove(&popup, QPoint(40, 200));
  }

  QWidget main_;
  std::optional<CSettingDlg> popup_;
  std::vector<Change> changes_;
};

TEST_F(SettingsPopup, OpensAtItsTargetShowingTheStoredUnitAndStart) {
  struct Row {
    std::uint8_t unit;
    std::uint8_t autoStart;
    Look fahrenheit;
    Look celsius;
    Look start;
  };
  const Row rows[] = {
      {1, 1, Look::Normal, Look::Pressed, Look::Pressed},
      {0, 0, Look::Pressed, Look::Normal, Look::Normal},
      {5, 1, Look::Normal, Look::Pressed, Look::Pressed},  // any unit but 0 shows Celsius
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.unit);
    CSettingDlg& popup = Open(row.unit, row.autoStart);
    EXPECT_EQ(popup.geometry(), kTarget);
    const QImage shown = popup.grab().toImage();
    EXPECT_EQ(popup.button(CSettingDlg::kFahrenheit)->CurrentLook(), row.fahrenheit);
    EXPECT_EQ(popup.button(CSettingDlg::kCelsius)->CurrentLook(), row.celsius);
    EXPECT_EQ(popup.button(CSettingDlg::kStart)->CurrentLook(), row.start);
    EXPECT_EQ(popup.button(CSettingDlg::kVersion)->CurrentLook(), Look::Normal);

    // What is drawn is the picture of that look, at the button's place.
    const QImage celsius =
        test::SkinPicture(row.celsius == Look::Pressed ? "Temp1_P.png" : "Temp1.png");
    const QPoint middle(celsius.width() / 2, celsius.height() / 2);
    const QRgb slate = qRgb(68, 79, 100);
    EXPECT_TRUE(test::Near(shown.pixel(QPoint(43, 10) + middle),
                           test::Over(celsius.pixel(middle), slate), 3));
    // The slate-blue background below the buttons.
    EXPECT_TRUE(test::Near(shown.pixel(40, 95), slate));
    test::MaybeSave(popup, QStringLiteral("settings-popup-%1.png").arg(row.unit));
  }
}

TEST_F(SettingsPopup, UnitButtonsTellTheUnitOnEveryPress) {
  CSettingDlg& popup = Open(5, 1);
  Click(popup.button(CSettingDlg::kFahrenheit));
  EXPECT_TRUE(popup.button(CSettingDlg::kFahrenheit)->isChecked());
  EXPECT_FALSE(popup.button(CSettingDlg::kCelsius)->isChecked());
  Click(popup.button(CSettingDlg::kCelsius));
  Click(popup.button(CSettingDlg::kCelsius));
  EXPECT_EQ(changes_, (std::vector<Change>{{0, 0}, {0, 1}, {0, 1}}));
  EXPECT_EQ(popup.temperatureUnit(), TemperatureUnit::kCelsius);
  EXPECT_TRUE(popup.button(CSettingDlg::kCelsius)->isChecked());
}

TEST_F(SettingsPopup, StartButtonToggles) {
  struct Row {
    std::uint8_t stored;
    std::vector<Change> changes;
    std::uint8_t after;
  };
  const Row rows[] = {
      {1, {{1, 0}, {1, 1}}, 1},
      {0, {{1, 1}, {1, 0}}, 0},
      {2, {}, 2},  // a stored value that is neither: the button does nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    changes_.clear();
    CSettingDlg& popup = Open(1, row.stored);
    Click(popup.button(CSettingDlg::kStart));
    Click(popup.button(CSettingDlg::kStart));
    EXPECT_EQ(changes_, row.changes);
    EXPECT_EQ(AutoStartByte(popup.autoStart()), row.after);
    EXPECT_EQ(popup.button(CSettingDlg::kStart)->isChecked(), row.after == 1);
  }
}

TEST_F(SettingsPopup, IsARealPopupOfTheMainWindow) {
  CSettingDlg& popup = Open(1, 1);
  EXPECT_EQ(popup.windowType(), Qt::Popup);
  EXPECT_EQ(QApplication::activePopupWidget(), &popup);
  ASSERT_NE(popup.windowHandle(), nullptr);
  EXPECT_EQ(popup.windowHandle()->transientParent(), main_.windowHandle());
}

// The popup is told of the pointer's moves (in its own coordinates) over the program's
// windows; that is all it goes by.
TEST_F(SettingsPopup, ClosesOnceThePointerHasLeftIt) {
  struct Row {
    const char* name;
    std::vector<QPoint> pointer;  // moves, in the popup's coordinates
    bool open;
  };
  const QPoint inside(41, 50);
  const QPoint onButton = kSettingsButton.center() - kTarget.topLeft();
  const QPoint away = QPoint(300, 300) - kTarget.topLeft();
  const Row rows[] = {
      {"resting on the settings button", {onButton, onButton}, true},
      {"moved in", {onButton, inside, inside}, true},
      {"moved in and out again", {onButton, inside, away}, false},
      {"back on the button after being inside", {inside, onButton}, false},
      {"moved away without entering", {onButton, away}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CSettingDlg& popup = Open(1, 1);
    for (QPoint at : row.pointer) QTest::mouseMove(&popup, at);
    EXPECT_EQ(popup.isVisible(), row.open);
    popup.close();
  }
}

// Qt also sends the popup an enter notice when it opens under the pointer, which still rests
// on the settings button: an enter counts only where it is inside the popup.
TEST_F(SettingsPopup, LeaveNoticeClosesItOnceThePointerWasInside) {
  const struct {
    const char* name;
    std::optional<QPointF> enteredAt;  // in the popup's coordinates
    bool open;
  } rows[] = {
      {"entered inside", QPointF(10, 10), false},
      {"entered on the settings button", QPointF(kSettingsButton.center() - kTarget.topLeft()),
       true},
      {"never entered", std::nullopt, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CSettingDlg& popup = Open(1, 1);
    if (row.enteredAt) {
      const QPointF local = *row.enteredAt;
      QEnterEvent enter(local, local, QPointF(kTarget.topLeft()) + local);
      QCoreApplication::sendEvent(&popup, &enter);
    }
    // What the platform sends when the pointer goes to another program's window.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&popup, &leave);
    EXPECT_EQ(popup.isVisible(), row.open);
    popup.close();
  }
}

TEST_F(SettingsPopup, RunsModallyUntilThePointerLeavesOrAClickElsewhere) {
  const struct {
    const char* name;
    std::function<void(CSettingDlg&)> leave;
  } ways[] = {
      {"pointer in and out", PointerInAndOut},
      {"click on the main window", [this](CSettingDlg&) { ClickOnMainWindow(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    CSettingDlg& popup = Make(1, 1);
    bool openBefore = false;
    QTimer::singleShot(0, &popup, [&] {
      openBefore = popup.isVisible();
      way.leave(popup);
    });
    // Only a safety net against a popup that never closes.
    QTimer::singleShot(20000, &popup, [&] { popup.done(99); });
    EXPECT_EQ(popup.exec(), QDialog::Rejected);
    EXPECT_TRUE(openBefore);
    EXPECT_TRUE(changes_.empty());
  }
}

TEST_F(SettingsPopup, OpenedByKeyboardStaysUntilEscapeOrTheFocusLeaves) {
  const struct {
    const char* name;
    std::function<void(CSettingDlg&)> leave;
  } ways[] = {
      {"Escape", [](CSettingDlg& popup) { QTest::keyClick(&popup, Qt::Key_Escape); }},
      {"the main window takes the focus",
       [this](CSettingDlg&) {
         main_.activateWindow();
         (void)QTest::qWaitForWindowActive(&main_);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    CSettingDlg& popup = Make(1, 1);
    popup.OpenedByKeyboard();
    // No pointer to follow: a dialog a screen reader can see, not a popup.
    EXPECT_EQ(popup.windowType(), Qt::Dialog);
    bool openAfterMoves = false;
    QTimer::singleShot(0, &popup, [&] {
      // The pointer passing through and away closes a pointer's popup, not this one.
      PointerInAndOut(popup);
      openAfterMoves = popup.isVisible();
      way.leave(popup);
    });
    // Only a safety net against a popup that never closes.
    QTimer::singleShot(20000, &popup, [&] { popup.done(99); });
    EXPECT_EQ(popup.exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterMoves);
  }
}

// Opened with the mouse, the popup gets the focus on itself: Enter sent to the focused widget
// changes no setting. Tab moves to a button, and then Enter and Space press it.
TEST_F(SettingsPopup, EnterPressesOnlyAButtonTheUserTabbedTo) {
  CSettingDlg& popup = Open(1, 1);
  popup.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
  const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
  EXPECT_EQ(QApplication::focusWidget(), &popup);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) press(key);
  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(popup.temperatureUnit(), TemperatureUnit::kCelsius);

  // The unit pair is a radio pair: Tab enters it at the unit chosen.
  press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), popup.button(CSettingDlg::kCelsius));
  press(Qt::Key_Return);
  EXPECT_EQ(changes_, (std::vector<Change>{{0, 1}}));
  EXPECT_TRUE(popup.button(CSettingDlg::kCelsius)->isChecked());
  EXPECT_FALSE(popup.button(CSettingDlg::kFahrenheit)->isChecked());
  EXPECT_TRUE(popup.isVisible());

  // The arrow keys choose within it.
  press(Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget(), popup.button(CSettingDlg::kFahrenheit));
  EXPECT_EQ(changes_, (std::vector<Change>{{0, 1}, {0, 0}}));
  EXPECT_TRUE(popup.button(CSettingDlg::kFahrenheit)->isChecked());
  EXPECT_FALSE(popup.button(CSettingDlg::kCelsius)->isChecked());
  EXPECT_TRUE(popup.button(CSettingDlg::kFahrenheit)->KeyboardFocused());
}

TEST_F(SettingsPopup, EnterAndEscapeDoNothing) {
  CSettingDlg& popup = Open(1, 1);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(&popup, key);
  }
  EXPECT_TRUE(popup.isVisible());
  EXPECT_TRUE(changes_.empty());
}

// The popup gives way to the version window, as a menu gives way to the dialog it opens;
// the version window belongs to the main window.
TEST_F(SettingsPopup, VersionWindowOpensCentredOnTheMainWindowAsItsChild) {
  struct Row {
    const char* name;
    std::function<void(CVersionDlg&)> close;
  };
  const Row rows[] = {
      {"Escape", [](CVersionDlg& version) { QTest::keyClick(&version, Qt::Key_Escape); }},
      {"Enter", [](CVersionDlg& version) { QTest::keyClick(&version, Qt::Key_Return); }},
      {"close button",
       [](CVersionDlg& version) {
         QTest::mouseClick(version.closeButton(), Qt::LeftButton, {}, QPoint(12, 12));
       }},
  };
  // x = 100 + (1049 - 480) / 2, y = 50 + (600 - 261) / 2
  const QRect expected(384, 219, 480, 261);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CSettingDlg& popup = Open(1, 1);
    EXPECT_EQ(popup.VersionTarget(), expected);
    QRect shownAt;
    bool closeSeen = false;
    QTimer::singleShot(0, &popup, [&] {
      auto* version = dynamic_cast<CVersionDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(version, nullptr);
      shownAt = version->geometry();
      EXPECT_EQ(version->parentWidget(), &main_);
      EXPECT_FALSE(popup.isVisible());
      test::MaybeSave(*version, "version.png");
      // Only the 430-pixel picture is part of the window.
      EXPECT_EQ(version->mask().boundingRect().right(), 429);
      row.close(*version);
      closeSeen = true;
    });
    Click(popup.button(CSettingDlg::kVersion));
    EXPECT_TRUE(closeSeen);
    EXPECT_EQ(shownAt, expected);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(changes_.empty());
  }
}

TEST_F(SettingsPopup, VersionWindowShowsItsPictureAndCloseButton) {
  CVersionDlg version(nullptr, test::BuiltSkinFolder(), QRect(10, 20, 480, 261));
  version.show();
  EXPECT_EQ(version.geometry(), QRect(10, 20, 480, 261));
  EXPECT_EQ(version.closeButton()->geometry(), QRect(380, 9, 24, 24));
  // The picture's version and copyright lines in words; the "©" beside the word would be
  // read out twice.
  const QString described = version.accessibleDescription();
  EXPECT_TRUE(described.contains(QLatin1String(kVersionText))) << described.toStdString();
  EXPECT_TRUE(described.contains(QStringLiteral("2026 Quarnel"))) << described.toStdString();
  EXPECT_FALSE(described.contains(QChar(0x00A9))) << described.toStdString();
  const QImage shown = version.grab().toImage();
  const QImage background(QStringLiteral(":/quarnel/backgrounds/337.png"));
  ASSERT_FALSE(background.isNull());
  for (QPoint spot : {QPoint(200, 130), QPoint(20, 200)}) {
    EXPECT_TRUE(test::Near(shown.pixel(spot), background.pixel(spot)));
  }
}

}  // namespace
}  // namespace quarnel
