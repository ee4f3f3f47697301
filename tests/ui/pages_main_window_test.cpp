// SPDX-License-Identifier: GPL-3.0-or-later
// The display page and the settings popup inside the real main window: clicks go through
// the window's ChangeUnit and ChangeAutoStart to Setting.ini, the autostart entry, the display page
// and the monitor worker's frames on a pseudo-terminal display.
#include <unistd.h>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "pty_display.h"
#include "settings/app_settings.h"
#include "settings/ini_file.h"
#include "tray_test_support.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/static_ex.h"
#include "ui/pages/setting_dlg.h"
#include "ui/pages/tft_dlg.h"

namespace quarnel::test {
namespace {

using ButtonId = CCQuarnelDlg::ButtonId;

// Through the window, as the platform delivers it: an open popup sees every click first.
void Click(QWidget* widget) {
  QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                    widget->mapTo(widget->window(), QPoint(5, 5)));
}

class PagesInWindow : public TrayWindowTest {
 protected:
  std::filesystem::path Home() const { return home_.path().toStdString(); }

  // A settings file in which only the CPU temperature takes part, one step every cycle,
  // so each cycle sends exactly that frame.
  void WriteCpuTemperatureOnly() {
    std::filesystem::create_directories(Home() / "quarnel");
    IniFile ini;
    ini.SetPath(Home() / "quarnel" / "Setting.ini");
    const std::string_view zero[] = {"TFT_CFREQ",  "TFT_CTRPM",      "TFT_CPOWER",
                                     "TFT_GTEMP",  "TFT_GFREQ",      "TFT_GTRPM",
                                     "TFT_GPOWER", kKeyTftAnimation, kKeyTftTurn};
    for (std::string_view key : zero) {
      ini.WriteValue(kSettingsSection, key, "0");
    }
    ini.WriteValue(kSettingsSection, kKeyTemperature, "1");
    ini.WriteValue(kSettingsSection, kKeyAutoStart, "0");
    ini.WriteValue(kSettingsSection, "TFT_CTEMP", "1");
    ini.WriteValue(kSettingsSection, kKeyTftOpen, "1");
    ini.WriteValue(kSettingsSection, kKeyTftSpeed, "2");
  }

  std::string Stored(const CCQuarnelDlg& window, std::string_view key) const {
    IniFile ini;
    ini.SetPath(window.settingsPath());
    return ini.ReadValue(kSettingsSection, key);
  }

  // Presses the settings button and runs `steps` while its popup is open, then moves the
  // pointer in and out again so the popup closes the way a user closes it.
  void WithPopup(CCQuarnelDlg& window, const std::function<void(CSettingDlg&)>& steps) {
    bool ran = false;
    QTimer::singleShot(0, &window, [&] {
      auto* popup = dynamic_cast<CSettingDlg*>(QApplication::activePopupWidget());
      if (popup == nullptr) {
        ADD_FAILURE() << "no settings popup";
        if (QWidget* other = QApplication::activePopupWidget()) other->close();
        if (QWidget* other = QApplication::activeModalWidget()) other->close();
        return;
      }
      EXPECT_EQ(popup->geometry(), window.SettingsPopupRect());
      EXPECT_EQ(popup->windowType(), Qt::Popup);
      QTest::mouseMove(popup, popup->rect().center());
      steps(*popup);
      ran = true;
      // Left of the popup, over the main window: moves over the program's own windows reach
      // an open popup on every platform.
      QTest::mouseMove(popup, QPoint(-30, popup->height() / 2));
    });
    Click(window.button(ButtonId::kSettings));
    EXPECT_TRUE(ran);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }

  // With one slot on, a search past it is a silent step: of two cycles exactly one sends.
  static DecodedFrame NextFrame(MonitorEngine& engine, const PtyDisplay& display) {
    const std::size_t before = display.Frames().size();
    engine.RunCycle();
    engine.RunCycle();
    if (!display.WaitForFrames(before + 1)) {
      ADD_FAILURE() << "no frame";
      return {};
    }
    EXPECT_EQ(display.Frames().size(), before + 1);
    return DecodeFrame(display.Frames().back());
  }

  static CTftDlg& DisplayPage(CCQuarnelDlg& window) {
    window.ShowPage(CCQuarnelDlg::Page::kDisplay);
    return dynamic_cast<CTftDlg&>(*window.displayPage());
  }
};

TEST_F(PagesInWindow, UnitFromThePopupReachesThePreviewAndTheNextFrame) {
  WriteCpuTemperatureOnly();
  SensorSnapshot values;
  values.cpuTemperature = 45.7f;
  sensors_ = ScriptedSensors(values);
  PtyDisplay display;
  MainWindowOptions options = Options();
  options.monitor.extraPorts = {display.path()};
  CCQuarnelDlg window(options);
  window.RestoreWindow();
  CTftDlg& page = DisplayPage(window);
  MonitorEngine& engine = window.monitorPage()->engine();
  ASSERT_TRUE(engine.LinkPresent());

  struct Step {
    int button;
    const char* stored;
    const char* tile;
    std::uint8_t metric;
    std::uint16_t field;
  };
  // 45 C is 113 F; the frames carry what the unit says.
  const Step steps[] = {
      {CSettingDlg::kFahrenheit, "0", "CTempF_H.png", 0x02, 113},
      {CSettingDlg::kCelsius, "1", "CTempC_H.png", 0x01, 45},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.stored);
    WithPopup(window, [&](CSettingDlg& popup) {
      Click(popup.button(step.button));
      // At once, while the popup is still open.
      EXPECT_EQ(page.previewTile(), step.tile);
    });
    EXPECT_EQ(Stored(window, kKeyTemperature), step.stored);

    const DecodedFrame frame = NextFrame(engine, display);
    EXPECT_EQ(frame.kindCode, static_cast<std::uint8_t>(FrameKind::kValue));
    EXPECT_EQ(frame.metric, step.metric);
    EXPECT_EQ(frame.field, step.field);
  }
}

TEST_F(PagesInWindow, TurnClickIsStoredAndTurnsTheNextFrame) {
  WriteCpuTemperatureOnly();
  PtyDisplay display;
  MainWindowOptions options = Options();
  options.monitor.extraPorts = {display.path()};
  CCQuarnelDlg window(options);
  window.RestoreWindow();
  CTftDlg& page = DisplayPage(window);
  MonitorEngine& engine = window.monitorPage()->engine();

  for (int turn : {1, 2, 3, 0}) {
    SCOPED_TRACE(turn);
    Click(page.button(CTftDlg::kTurn));
    EXPECT_EQ(Stored(window, kKeyTftTurn), std::to_string(turn));
    EXPECT_EQ(engine.DisplaySettings().turn, turn);
    EXPECT_EQ(NextFrame(engine, display).turn, turn);
  }
}

TEST_F(PagesInWindow, StartToggledTwiceRemovesAndWritesTheAutostartEntry) {
  // The first start writes the defaults and registers the autostart entry.
  CCQuarnelDlg window(Options());
  window.RestoreWindow();
  const std::filesystem::path entry = Home() / "autostart" / "Quarnel.desktop";
  ASSERT_TRUE(std::filesystem::exists(entry));

  WithPopup(window, [&](CSettingDlg& popup) {
    EXPECT_TRUE(popup.button(CSettingDlg::kStart)->isChecked());
    Click(popup.button(CSettingDlg::kStart));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(Stored(window, kKeyAutoStart), "0");
    Click(popup.button(CSettingDlg::kStart));
    EXPECT_TRUE(std::filesystem::exists(entry));
  });
  EXPECT_EQ(Stored(window, kKeyAutoStart), "1");
  EXPECT_EQ(window.settings().autoStart, AutoStart::kOn);
}

// Deleting Setting.ini while the window runs (the README's way to start over), then one
// click: the file comes back whole with what the window shows, not with the one key.
TEST_F(PagesInWindow, ClickAfterTheFileWasDeletedWritesEveryKey) {
  WriteCpuTemperatureOnly();
  CCQuarnelDlg window(Options());
  window.RestoreWindow();
  CTftDlg& page = DisplayPage(window);
  ASSERT_TRUE(std::filesystem::remove(window.settingsPath()));
  Click(page.button(CTftDlg::kTurn));
  for (auto [key, value] : {std::pair{kKeyTftTurn, "1"},
                            {kKeyTemperature, "1"},
                            {kKeyAutoStart, "0"},
                            {"TFT_CTEMP", "1"},
                            {"TFT_CFREQ", "0"},
                            {kKeyTftOpen, "1"},
                            {kKeyTftSpeed, "2"}}) {
    EXPECT_EQ(Stored(window, key), value) << key;
  }
}

// Setting.ini changed outside the window (quarneld, an editor saving by rename): the
// display page shows it and the worker streams it, without a restart.
TEST_F(PagesInWindow, AHandEditIsFollowedByThePagesAndTheWorker) {
  WriteCpuTemperatureOnly();
  CCQuarnelDlg window(Options());
  window.RestoreWindow();
  CTftDlg& page = DisplayPage(window);
  ASSERT_EQ(page.config().shown[RotationIndex(&SensorSnapshot::cpuTemperature)], 1);
  Click(page.button(CTftDlg::kGpuTab));
  ASSERT_EQ(page.metricGroup(), CTftDlg::MetricGroup::kGpu);
  const std::filesystem::path path = window.settingsPath();
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto [from, to] : {std::pair{"TFT_CTEMP=1", "TFT_CTEMP=0"}, {"TFT_TURN=0", "TFT_TURN=2"}}) {
    ASSERT_NE(text.find(from), std::string::npos) << text;
    text.replace(text.find(from), std::string_view(from).size(), to);
  }
  std::ofstream(path.parent_path() / "Setting.ini~") << text;
  std::filesystem::rename(path.parent_path() / "Setting.ini~", path);

  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return page.config().shown[RotationIndex(&SensorSnapshot::cpuTemperature)] ==
               std::uint8_t{0};
      },
      3000));
  ASSERT_EQ(page.config().shown[RotationIndex(&SensorSnapshot::cpuTemperature)], std::uint8_t{0});
  EXPECT_EQ(page.config().turn, 2);
  EXPECT_EQ(page.button(CTftDlg::SwitchOf(&SensorSnapshot::cpuTemperature))->check, 0);
  EXPECT_EQ(window.settings().tftConfig, page.config());
  EXPECT_EQ(window.monitorPage()->engine().DisplaySettings(), page.config());
  // The user stays on the group they were looking at.
  EXPECT_EQ(page.metricGroup(), CTftDlg::MetricGroup::kGpu);
  EXPECT_TRUE(page.button(CTftDlg::kGpuTab)->isChecked());
}

// A save that fails (here a full disk) shows where the user is looking, naming the file and
// the reason, and the connection text comes back afterwards.
TEST_F(PagesInWindow, FailedSaveIsShownInTheWindow) {
  const std::filesystem::path config = Home() / "quarnel";
  std::filesystem::create_directories(config);
  if (::geteuid() != 0 ||
      std::system(
          ("mount -t tmpfs -o size=8k tmpfs '" + config.string() + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { std::system(("umount '" + path + "'").c_str()); }
  } unmount{config.string()};
  {
    CCQuarnelDlg window(Options());
    window.RestoreWindow();
    const QString before = window.connectionMark()->Text();
    CTftDlg& page = DisplayPage(window);
    std::ofstream(config / "filler") << std::string(8192, 'x');
    Click(page.button(CTftDlg::kTurn));
    // Tests run without the translator: the interface's own text.
    EXPECT_EQ(window.connectionMark()->Text(),
              QString::fromUtf8("设置未保存：No space left on device"));
    EXPECT_EQ(window.connectionMark()->toolTip(),
              QString::fromStdString(window.settingsPath().string()) +
                  QStringLiteral(": No space left on device"));
    EXPECT_EQ(window.settings().tftConfig.turn, 1);  // the change stays in effect
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.connectionMark()->Text() == before; }, 15000));
    ASSERT_EQ(window.connectionMark()->Text(), before);
  }
}

TEST_F(PagesInWindow, PopupsRenderShapedBesideThePages) {
  CCQuarnelDlg window(Options());
  const std::filesystem::path shots = Home() / "shots";
  ASSERT_TRUE(RenderPopups(window, shots));

  const QImage popup(QString::fromStdString((shots / "settings-popup.png").string()));
  ASSERT_EQ(popup.size(), QSize(82, 101));
  EXPECT_EQ(qAlpha(popup.pixel(0, 50)), 0);  // the cut left column
  EXPECT_EQ(popup.pixel(40, 95), qRgb(68, 79, 100));

  const QImage version(QString::fromStdString((shots / "version.png").string()));
  ASSERT_EQ(version.size(), QSize(480, 261));
  EXPECT_EQ(qAlpha(version.pixel(455, 130)), 0);  // beyond the 430-pixel picture
  EXPECT_EQ(qAlpha(version.pixel(0, 0)), 0);      // a rounded corner
  EXPECT_EQ(qAlpha(version.pixel(200, 130)), 255);
}

}  // namespace
}  // namespace quarnel::test
