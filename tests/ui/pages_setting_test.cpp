#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "pages_test_support.h"
#include "ui/controls/button_ex.h"
#include "ui/pages/setting_dlg.h"
#include "ui/pages/version_dlg.h"

namespace quarnel {
namespace {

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
        [this](int which, std::uint8_t value) { changes_.emplace_back(which, value); },
        kSettingsButton);
    popup_->SetValues(test::BuiltSkinFolder(), TemperatureUnit{unit}, autoStart);
    return *popup_;
  }

  CSettingDlg& Open(std::uint8_t unit, std::uint8_t autoStart) {
    Make(unit, autoStart).show();
    return *popup_;
  }

  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }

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

TEST_F(SettingsPopup, UnitButtonsGoThroughChangeSettingEveryPress) {
  CSettingDlg& popup = Open(5, 1);
  Click(popup.button(CSettingDlg::kFahrenheit));
  EXPECT_TRUE(popup.button(CSettingDlg::kFahrenheit)->heldDown);
  EXPECT_FALSE(popup.button(CSettingDlg::kCelsius)->heldDown);
  Click(popup.button(CSettingDlg::kCelsius));
  Click(popup.button(CSettingDlg::kCelsius));
  EXPECT_EQ(changes_, (std::vector<Change>{{0, 0}, {0, 1}, {0, 1}}));
  EXPECT_EQ(popup.temperatureUnit(), TemperatureUnit::kCelsius);
  EXPECT_TRUE(popup.button(CSettingDlg::kCelsius)->heldDown);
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
    EXPECT_EQ(popup.autoStart(), row.after);
    EXPECT_EQ(popup.button(CSettingDlg::kStart)->heldDown, row.after == 1);
  }
}

TEST_F(SettingsPopup, ClosesOnceThePointerHasLeftIt) {
  struct Row {
    const char* name;
    std::vector<QPoint> pointer;  // one look at the pointer for each
    bool open;
  };
  const QPoint inside = kTarget.center();
  const QPoint onButton = kSettingsButton.center();
  const QPoint away(300, 300);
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
    for (QPoint at : row.pointer) {
      QCursor::setPos(at);
      popup.CheckPointer();
    }
    EXPECT_EQ(popup.isVisible(), row.open);
  }
}

TEST_F(SettingsPopup, LeaveNoticeClosesItOnceThePointerWasInside) {
  for (bool entered : {true, false}) {
    SCOPED_TRACE(entered);
    CSettingDlg& popup = Open(1, 1);
    QCursor::setPos(kSettingsButton.center());
    if (entered) {
      const QPointF local(10, 10);
      QEnterEvent enter(local, local, QPointF(kTarget.topLeft()) + local);
      QCoreApplication::sendEvent(&popup, &enter);
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&popup, &leave);
    EXPECT_EQ(popup.isVisible(), !entered);
  }
}

TEST_F(SettingsPopup, RunsModallyUntilThePointerLeaves) {
  CSettingDlg& popup = Make(1, 1);
  QCursor::setPos(kSettingsButton.center());
  std::vector<bool> openWhile;
  // The popup's own timer looks at the pointer; these steps only move it.
  QTimer::singleShot(3 * CSettingDlg::kPointerCheckMs, &popup, [&] {
    openWhile.push_back(popup.isVisible());
    QCursor::setPos(kTarget.center());
  });
  QTimer::singleShot(6 * CSettingDlg::kPointerCheckMs, &popup, [&] {
    openWhile.push_back(popup.isVisible());
    QCursor::setPos(QPoint(300, 300));
  });
  // Only a safety net against a popup that never closes.
  QTimer::singleShot(20000, &popup, [&] { popup.done(99); });
  const int result = popup.exec();
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(openWhile, (std::vector<bool>{true, true}));
}

TEST_F(SettingsPopup, OpenedByKeyboardStaysUntilEscapeOrFocusLeaves) {
  const struct {
    const char* name;
    std::function<void(CSettingDlg&)> leave;
  } ways[] = {
      {"Escape", [](CSettingDlg& popup) { QTest::keyClick(&popup, Qt::Key_Escape); }},
      {"focus elsewhere", [this](CSettingDlg&) { main_.activateWindow(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    CSettingDlg& popup = Make(1, 1);
    popup.OpenedByKeyboard();
    // Neither inside nor on the settings button: a pointer popup would close at its first look.
    QCursor::setPos(QPoint(300, 300));
    bool openAfterLooks = false;
    QTimer::singleShot(3 * CSettingDlg::kPointerCheckMs, &popup, [&] {
      popup.CheckPointer();
      openAfterLooks = popup.isVisible();
      way.leave(popup);
    });
    // Only a safety net against a popup that never closes.
    QTimer::singleShot(20000, &popup, [&] { popup.done(99); });
    EXPECT_EQ(popup.exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterLooks);
  }
}

TEST_F(SettingsPopup, EnterAndEscapeDoNothing) {
  CSettingDlg& popup = Open(1, 1);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(&popup, key);
  }
  EXPECT_TRUE(popup.isVisible());
  EXPECT_TRUE(changes_.empty());
}

TEST_F(SettingsPopup, VersionWindowOpensCentredOnTheMainWindowAndClosesAlone) {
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
      test::MaybeSave(*version, "version.png");
      // Only the 430-pixel picture is part of the window.
      EXPECT_EQ(version->mask().boundingRect().right(), 429);
      QCursor::setPos(version->geometry().center());
      row.close(*version);
      closeSeen = true;
    });
    Click(popup.button(CSettingDlg::kVersion));
    EXPECT_TRUE(closeSeen);
    EXPECT_EQ(shownAt, expected);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(changes_.empty());
  }
}

TEST_F(SettingsPopup, VersionWindowShowsItsPictureAndCloseButton) {
  CVersionDlg version(nullptr, test::BuiltSkinFolder(), QRect(10, 20, 480, 261));
  version.show();
  EXPECT_EQ(version.geometry(), QRect(10, 20, 480, 261));
  EXPECT_EQ(version.closeButton()->geometry(), QRect(380, 9, 24, 24));
  const QImage shown = version.grab().toImage();
  const QImage background(QStringLiteral(":/quarnel/backgrounds/337.png"));
  ASSERT_FALSE(background.isNull());
  for (QPoint spot : {QPoint(200, 130), QPoint(20, 200)}) {
    EXPECT_TRUE(test::Near(shown.pixel(spot), background.pixel(spot)));
  }
}

}  // namespace
}  // namespace quarnel
