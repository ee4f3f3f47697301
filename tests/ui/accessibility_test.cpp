// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader reads it: Qt's accessibility tree, the same interfaces the
// AT-SPI bridge serves. Every control is named, switches and tabs say whether they are on,
// values read as text, and an accessibility press acts like a keyboard press.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "settings/ini_file.h"
#include "tray_test_support.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/slider_ex.h"
#include "ui/controls/static_ex.h"
#include "ui/controls/static_progress.h"
#include "ui/pages/setting_dlg.h"
#include "ui/pages/tft_dlg.h"

namespace quarnel::test {
namespace {

using ButtonId = CCQuarnelDlg::ButtonId;

bool IsControl(QAccessible::Role role) {
  return role == QAccessible::Button || role == QAccessible::CheckBox ||
         role == QAccessible::RadioButton || role == QAccessible::PageTab;
}

bool IsReadout(QAccessible::Role role) {
  return role == QAccessible::StaticText || role == QAccessible::ProgressBar;
}

// Every node below `root`, depth first, as a screen reader walks the tree.
void Walk(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& visit) {
  visit(node);
  for (int i = 0; i < node->childCount(); ++i) {
    if (QAccessibleInterface* child = node->child(i)) Walk(child, visit);
  }
}

QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

TEST_F(TrayWindowTest, EveryControlIsNamedAndEveryValueReadsAsText) {
  SensorSnapshot values;
  values.cpuTemperature = 45.7f;
  values.cpuLoad = 37.6f;
  values.gpuFan = 1450.0f;
  // A machine whose graphics card has no temperature sensor and no power reading.
  sensors_ = ScriptedSensors(values, {&SensorSnapshot::gpuTemperature, &SensorSnapshot::gpuPower});
  auto window = MakeWindow();
  std::thread worker([&window] { window->monitorPage()->engine().RunCycle(); });
  worker.join();
  QCoreApplication::processEvents();
  window->RestoreWindow();

  QAccessibleInterface* root = Of(window.get());
  ASSERT_NE(root, nullptr);
  // A frame with the program's name, as every program's main window.
  EXPECT_EQ(root->role(), QAccessible::Window);
  EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Quarnel"));
  int controls = 0;
  int readouts = 0;
  Walk(root, [&](QAccessibleInterface* node) {
    const QAccessible::Role role = node->role();
    if (IsControl(role)) {
      ++controls;
      EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << "a control without a name";
      // The pointer gets the same text as the screen reader.
      const auto* widget = qobject_cast<QWidget*>(node->object());
      ASSERT_NE(widget, nullptr);
      EXPECT_FALSE(widget->toolTip().isEmpty()) << node->text(QAccessible::Name).toStdString();
      ASSERT_NE(node->actionInterface(), nullptr);
      EXPECT_FALSE(node->actionInterface()->actionNames().isEmpty());
    }
    if (role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
        role == QAccessible::PageTab) {
      EXPECT_TRUE(node->state().checkable) << node->text(QAccessible::Name).toStdString();
    }
    if (IsReadout(role)) {
      ++readouts;
      EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << "a value without a name";
      // A measurement is words with a unit: nothing a reader turns into a percentage.
      EXPECT_NE(role, QAccessible::ProgressBar) << node->text(QAccessible::Name).toStdString();
      EXPECT_EQ(node->valueInterface(), nullptr) << node->text(QAccessible::Name).toStdString();
    }
    // Nothing that only draws what a neighbour says in words is met twice.
    const auto* widget = qobject_cast<QWidget*>(node->object());
    if (widget != nullptr && node != root) {
      EXPECT_FALSE(ShownOnlyToSight(*widget));
    }
  });
  // Seven in the window, sixteen on the display page.
  EXPECT_EQ(controls, 23);
  // Eight value texts (each row once: the bar beside it only draws it), two gauges, the
  // connection, eight hardware rows (each with its caption in its name).
  EXPECT_EQ(readouts, 19);

  // The CPU temperature, as a screen reader says it.
  QAccessibleInterface* cpu = Of(window->monitorPage()->gauge(Gauge::kCpu));
  EXPECT_EQ(cpu->role(), QAccessible::StaticText);
  EXPECT_EQ(cpu->text(QAccessible::Name), QStringLiteral("CPU 温度：45 °C"));
  EXPECT_EQ(cpu->text(QAccessible::Value), QStringLiteral("45 °C"));
  // A value label carries its caption, which is only in the picture.
  const auto load = static_cast<int>(MonitorRowOf(&SensorSnapshot::cpuLoad));
  EXPECT_EQ(Of(window->monitorPage()->label(load))->text(QAccessible::Name),
            QStringLiteral("CPU 占用率：37 %"));
  EXPECT_EQ(Of(window->connectionMark())->text(QAccessible::Name),
            QStringLiteral("屏幕连接：未连接屏幕"));

  // No sensor: "no reading" in words, in the value and the name alike, never a 0.
  const auto power = static_cast<int>(MonitorRowOf(&SensorSnapshot::gpuPower));
  for (QWidget* absent : {static_cast<QWidget*>(window->monitorPage()->gauge(Gauge::kGpu)),
                          static_cast<QWidget*>(window->monitorPage()->label(power)),
                          static_cast<QWidget*>(window->monitorPage()->bar(power))}) {
    QAccessibleInterface* face = Of(absent);
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("无读数"));
    EXPECT_TRUE(face->text(QAccessible::Name).endsWith(QStringLiteral("：无读数")))
        << face->text(QAccessible::Name).toStdString();
    EXPECT_FALSE(face->text(QAccessible::Name).contains(QLatin1Char('0')));
  }
  // What the window draws stays as it was: "--" and an empty bar.
  EXPECT_EQ(window->monitorPage()->label(power)->Text(), QStringLiteral("--"));
  EXPECT_EQ(window->monitorPage()->bar(power)->FillWidth(), 0);
  EXPECT_EQ(window->monitorPage()->gauge(Gauge::kGpu)->ValueText(), QStringLiteral("--"));
}

TEST_F(TrayWindowTest, SwitchesSayTheirStateAndTogglingThemStoresIt) {
  auto window = MakeWindow();
  window->RestoreWindow();
  window->ShowPage(CCQuarnelDlg::Page::kDisplay);
  CTftDlg* page = window->displayPage();

  QAccessibleInterface* monitorTab = Of(window->button(ButtonId::kMonitorPage));
  QAccessibleInterface* displayTab = Of(window->button(ButtonId::kDisplayPage));
  EXPECT_EQ(displayTab->role(), QAccessible::PageTab);
  EXPECT_TRUE(displayTab->state().checked);
  EXPECT_FALSE(monitorTab->state().checked);

  QAccessibleInterface* cpuTemperature =
      Of(page->button(CTftDlg::SwitchOf(&SensorSnapshot::cpuTemperature)));
  EXPECT_EQ(cpuTemperature->role(), QAccessible::CheckBox);
  EXPECT_EQ(cpuTemperature->text(QAccessible::Name), QStringLiteral("显示 CPU 温度"));
  EXPECT_TRUE(cpuTemperature->state().checked);  // on by default
  cpuTemperature->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !cpuTemperature->state().checked; }));
  IniFile ini;
  ini.SetPath(window->settingsPath());
  EXPECT_EQ(ini.ReadValue(kSettingsSection, "TFT_CTEMP"), "0");
  EXPECT_EQ(page->config().shown[RotationIndex(&SensorSnapshot::cpuTemperature)], 0);

  // The speeds are one choice of three and say which is chosen, not which are lit.
  const int speeds[] = {CTftDlg::kSpeed1, CTftDlg::kSpeed2, CTftDlg::kSpeed3};
  for (int id : speeds) {
    QAccessibleInterface* speed = Of(page->button(id));
    EXPECT_EQ(speed->role(), QAccessible::RadioButton);
    EXPECT_EQ(speed->state().checked, id == CTftDlg::kSpeed1);
  }
  Of(page->button(CTftDlg::kSpeed3))
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->config().speed == 2; }));
  for (int id : speeds) EXPECT_EQ(Of(page->button(id))->state().checked, id == CTftDlg::kSpeed3);
}

// A screen reader pressing the gear has no pointer in the popup: the popup stays open as it
// does for a keyboard press, and its unit pair reads as radio buttons.
TEST_F(TrayWindowTest, AnAccessibilityPressOpensTheSettingsPopupToStay) {
  auto window = MakeWindow();
  window->RestoreWindow();
  // Far from the popup: a pointer popup would close at its first look.
  QCursor::setPos(QPoint(5, 590));
  std::vector<bool> seen;
  QTimer::singleShot(300, window.get(), [&] {
    // Opened without a pointer, the panel is a dialog: a modal one while it runs.
    auto* popup = dynamic_cast<CSettingDlg*>(QApplication::activeModalWidget());
    if (popup != nullptr) {
      // The pointer moves over the main window, outside the popup: a popup that follows the
      // pointer would close now.
      QTest::mouseMove(popup, QPoint(-30, popup->height() / 2));
      QTest::qWait(50);
    }
    seen.push_back(popup != nullptr && popup->isVisible());
    if (popup == nullptr) return;
    QAccessibleInterface* fahrenheit = Of(popup->button(CSettingDlg::kFahrenheit));
    QAccessibleInterface* celsius = Of(popup->button(CSettingDlg::kCelsius));
    EXPECT_EQ(fahrenheit->role(), QAccessible::RadioButton);
    EXPECT_FALSE(fahrenheit->state().checked);
    EXPECT_TRUE(celsius->state().checked);
    EXPECT_EQ(Of(popup)->text(QAccessible::Name), QStringLiteral("设置"));
    popup->reject();
  });
  QTimer::singleShot(20000, window.get(), [] {
    if (QWidget* popup = QApplication::activeModalWidget()) popup->close();
  });
  Of(window->button(ButtonId::kSettings))
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 25000));
  EXPECT_EQ(seen, std::vector<bool>{true});
}

}  // namespace
}  // namespace quarnel::test
