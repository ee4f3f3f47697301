// SPDX-License-Identifier: GPL-3.0-or-later
// Both of the window's radio groups (the unit pair of the settings popup, the display's
// speeds) behave as the platform's radio buttons: Tab enters a group at its chosen button
// and leaves it from there, the arrow keys move within it and choose as they go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "pages_test_support.h"
#include "ui/controls/button_ex.h"
#include "ui/pages/setting_dlg.h"
#include "ui/pages/tft_dlg.h"

namespace quarnel {
namespace {

// One group in its page, shown and active, as the user meets it.
struct Group {
  std::vector<CButtonEx*> buttons;
  // The control Tab comes from and the one it goes on to.
  QWidget* before = nullptr;
  QWidget* after = nullptr;
  // What the owner stored last, to see that an arrow chose as a press does.
  std::function<int()> stored;
};

class RadioGroups : public test::WithApp {
 public:
  RadioGroups() {
    main_.setWindowFlags(Qt::FramelessWindowHint);
    main_.setGeometry(100, 50, 1049, 600);
    main_.show();
  }

  // Fahrenheit, Celsius; Celsius chosen. Tab comes from the popup itself.
  Group Units() {
    popup_ = std::make_unique<CSettingDlg>(
        &main_, QRect(1045, 94, 82, 101),
        CSettingDlg::Changes{.unit = [this](TemperatureUnit unit) { unit_ = UnitByte(unit); },
                             .autoStart = {}});
    popup_->SetValues(test::BuiltSkinFolder(), TemperatureUnit::kCelsius, AutoStart::kOff);
    popup_->show();
    Activate(*popup_);
    return {{popup_->button(CSettingDlg::kFahrenheit), popup_->button(CSettingDlg::kCelsius)},
            popup_.get(),
            popup_->button(CSettingDlg::kStart),
            [this] { return static_cast<int>(unit_); }};
  }

  // Three speeds, the middle one chosen.
  Group Speeds() {
    // The popup of an earlier row would keep the keys.
    popup_.reset();
    page_ = std::make_unique<CTftDlg>(&main_);
    TftConfig config = kDefaultSettings.tftConfig;
    config.speed = 1;
    page_->ApplySettings(test::BuiltSkinFolder(),
                         settingsDir_.filePath("Setting.ini").toStdString(),
                         TemperatureUnit::kCelsius, config);
    page_->show();
    Activate(main_);
    return {{page_->button(CTftDlg::kSpeed1), page_->button(CTftDlg::kSpeed2),
             page_->button(CTftDlg::kSpeed3)},
            page_->button(CTftDlg::kMasterSwitch),
            page_->button(CTftDlg::kAnimation),
            [this] { return static_cast<int>(page_->config().speed); }};
  }

 protected:
  static void Activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  QWidget main_;
  QTemporaryDir settingsDir_;
  std::unique_ptr<CSettingDlg> popup_;
  std::unique_ptr<CTftDlg> page_;
  std::uint8_t unit_ = 0xFF;
};

TEST_F(RadioGroups, TabEntersAtTheChoiceAndTheArrowsChooseAsTheyMove) {
  struct Row {
    const char* name;
    std::function<Group(RadioGroups&)> open;
    // The chosen button's place, and the value each button stores.
    int chosen;
    std::vector<int> values;
    const char* description;
  } rows[] = {
      {"units", &RadioGroups::Units, 1, {0, 1}, "温度单位：第 %1 项，共 2 项"},
      {"speeds", &RadioGroups::Speeds, 1, {0, 1, 2}, "切换速度：第 %1 项，共 3 项"},
  };
  const auto focused = [] { return QApplication::focusWidget(); };
  const auto press = [&](Qt::Key key) { QTest::keyClick(focused(), key); };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Group group = row.open(*this);
    const auto count = static_cast<int>(group.buttons.size());
    for (int i = 0; i < count; ++i) {
      // A reader says the group and the place in it.
      EXPECT_EQ(group.buttons[i]->accessibleDescription(),
                QString::fromUtf8(row.description).arg(i + 1));
    }
    CButtonEx* chosen = group.buttons[row.chosen];

    // In at the choice, out to the next control, and back in at the choice.
    group.before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), chosen);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), group.after);
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), chosen);

    // Right (or Down) to the next, wrapping at the end; Left (or Up) back, wrapping at the
    // start. Each button reached is chosen, stored and the only one checked.
    struct Step {
      Qt::Key key;
      int direction;
    };
    int at = row.chosen;
    for (const Step step : {Step{Qt::Key_Right, 1}, Step{Qt::Key_Down, 1}, Step{Qt::Key_Right, 1},
                            Step{Qt::Key_Left, -1}, Step{Qt::Key_Up, -1}, Step{Qt::Key_Up, -1}}) {
      press(step.key);
      at = ((at + step.direction) % count + count) % count;
      SCOPED_TRACE(at);
      EXPECT_EQ(focused(), group.buttons[at]);
      EXPECT_TRUE(group.buttons[at]->KeyboardFocused());
      EXPECT_EQ(group.stored(), row.values[at]);
      for (int i = 0; i < count; ++i) EXPECT_EQ(group.buttons[i]->isChecked(), i == at);
    }
    // The stop follows the choice: Tab out and back lands on the one chosen now.
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), group.after);
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), group.buttons[at]);
  }
}

}  // namespace
}  // namespace quarnel
