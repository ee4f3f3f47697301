// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "pty_display.h"
#include "settings/app_settings.h"
#include "settings/ini_file.h"
#include "tray_test_support.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/slider_ex.h"
#include "ui/controls/static_ex.h"
#include "ui/controls/static_progress.h"
#include "ui/pages/hd_info_dlg.h"
#include "ui/pages/tft_dlg.h"
#include "ui/shell/window_fit.h"
#include "ui/shell/window_place.h"

namespace quarnel::test {
namespace {

using Page = CCQuarnelDlg::Page;
using ButtonId = CCQuarnelDlg::ButtonId;

void ExpectSelected(const CCQuarnelDlg& window, Page selected) {
  const struct {
    Page page;
    ButtonId button;
  } pages[] = {{Page::kMonitor, ButtonId::kMonitorPage},
               {Page::kInformation, ButtonId::kInfoPage},
               {Page::kDisplay, ButtonId::kDisplayPage}};
  EXPECT_EQ(window.CurrentPage(), selected);
  for (const auto& p : pages) {
    SCOPED_TRACE(static_cast<int>(p.page));
    EXPECT_EQ(window.page(p.page)->isHidden(), p.page != selected);
    EXPECT_EQ(window.button(p.button)->isChecked(), p.page == selected);
  }
}

TEST_F(TrayWindowTest, StartsHiddenInTheTrayWithTheMonitorPageSelected) {
  auto window = MakeWindow();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->TrayIconShown());
  EXPECT_EQ(window->trayIcon()->toolTip(), QStringLiteral("TORVEN KAI\n未连接屏幕"));
  ExpectSelected(*window, Page::kMonitor);
  EXPECT_EQ(window->size(), QSize(1049, 600));
  EXPECT_EQ(window->monitorPage()->geometry(), QRect(238, 96, 719, 419));
  // The buttons took their pictures' sizes at their places.
  EXPECT_EQ(window->button(ButtonId::kClose)->pos(), QPoint(1005, 20));
  EXPECT_FALSE(window->button(ButtonId::kClose)->size().isEmpty());
  EXPECT_EQ(window->button(ButtonId::kDisplayPage)->pos(), QPoint(35, 275));
  // A first start writes the defaults.
  EXPECT_EQ(window->settings(), kDefaultSettings);
  EXPECT_TRUE(std::filesystem::exists(window->settingsPath()));
  // The worker waits for its timer; none was asked for here.
  EXPECT_FALSE(window->monitorPage()->engine().Running());
}

// A new user sees only a tray icon: the first start says once where the program went, how
// to open it, and where autostart is switched off. A window that is shown says nothing.
TEST_F(TrayWindowTest, TheFirstStartInTheTraySaysOnceWhereTheProgramIs) {
  struct Notice {
    QString title;
    QString text;
  };
  std::vector<Notice> notices;
  const auto record = [&notices](const QString& title, const QString& text) {
    notices.push_back({title, text});
  };
  MainWindowOptions options = Options();
  options.notify = record;
  auto window = std::make_unique<CCQuarnelDlg>(options);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].title.contains(QStringLiteral("托盘")));
  // The program named as its window is.
  EXPECT_TRUE(notices[0].title.startsWith(window->windowTitle() + QLatin1Char(' ')))
      << notices[0].title.toStdString();
  EXPECT_TRUE(notices[0].text.contains(QStringLiteral("托盘图标")));
  EXPECT_TRUE(notices[0].text.contains(QStringLiteral("开机自启")));
  window.reset();

  // The second start, and a start without a tray, are starts like any other.
  window = std::make_unique<CCQuarnelDlg>(options);
  EXPECT_EQ(notices.size(), 1u);
  window.reset();
  QTemporaryDir other;
  options.configDir = (other.path() + "/quarnel").toStdString();
  options.trayAvailable = false;
  window = std::make_unique<CCQuarnelDlg>(options);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(notices.size(), 1u);
}

// A long port path does not fit beside the title buttons: it ends in "…" and the tooltip
// carries the whole text, as it does for a short one.
TEST_F(TrayWindowTest, TheConnectionTextElidesAndKeepsTheWholeTextAsTooltip) {
  auto window = MakeWindow();
  window->RestoreWindow();
  CStaticEx* mark = window->connectionMark();
  const QString shortText = QStringLiteral("屏幕已连接：/dev/ttyACM0");
  const QString longText = QStringLiteral(
      "屏幕已连接：/dev/serial/by-id/usb-Quarnel_Sensor_Display_0123456789ABCDEF-if00");
  window->monitorPage()->onConnection(shortText);
  EXPECT_EQ(mark->DrawnText(), shortText);
  EXPECT_EQ(mark->toolTip(), shortText);
  window->monitorPage()->onConnection(longText);
  EXPECT_TRUE(mark->DrawnText().endsWith(QChar(0x2026))) << mark->DrawnText().toStdString();
  EXPECT_LT(mark->DrawnText().size(), longText.size());
  EXPECT_TRUE(longText.startsWith(mark->DrawnText().chopped(1)));
  EXPECT_EQ(mark->toolTip(), longText);
}

TEST_F(TrayWindowTest, PageButtonsSwitchPagesAndStayHeldDown) {
  auto window = MakeWindow();
  window->RestoreWindow();
  const struct {
    ButtonId click;
    Page expected;
  } steps[] = {{ButtonId::kDisplayPage, Page::kDisplay},
               {ButtonId::kDisplayPage, Page::kDisplay},
               {ButtonId::kInfoPage, Page::kInformation},
               {ButtonId::kMonitorPage, Page::kMonitor},
               {ButtonId::kInfoPage, Page::kInformation}};
  for (const auto& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.click));
    CButtonEx* button = window->button(step.click);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ExpectSelected(*window, step.expected);
  }
  // The held-down button shows its pressed look once painted.
  CButtonEx* info = window->button(ButtonId::kInfoPage);
  info->grab();
  EXPECT_EQ(info->CurrentLook(), CButtonEx::Look::Pressed);
}

TEST_F(TrayWindowTest, EnterAndEscapeDoNothing) {
  auto window = MakeWindow();
  window->RestoreWindow();
  window->ShowPage(Page::kInformation);
  for (QWidget* target :
       {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(window->infoPage())}) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(target, key);
      EXPECT_TRUE(window->isVisible());
      ExpectSelected(*window, Page::kInformation);
    }
  }
}

// Keyboard use: Tab goes down the page buttons into the page shown; Space and Enter press
// the focused button, and nothing ends.
TEST_F(TrayWindowTest, TabMovesThroughTheButtonsAndSpaceOrEnterPressesThem) {
  auto window = MakeWindow();
  window->Activate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->button(ButtonId::kMonitorPage)->setFocus(Qt::TabFocusReason);
  const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window->button(ButtonId::kInfoPage));
  press(Qt::Key_Space);
  ExpectSelected(*window, Page::kInformation);
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window->button(ButtonId::kDisplayPage));
  press(Qt::Key_Return);
  ExpectSelected(*window, Page::kDisplay);
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window->displayPage()->firstButton());
  EXPECT_TRUE(window->isVisible());
}

// Keys go where a keyboard sends them, to the focused widget. Shown, the window keeps the
// focus on itself: Enter and Space press nothing until Tab moves to a button. Hidden with
// the keyboard and brought back, the hide button does not keep the keys.
TEST_F(TrayWindowTest, EnterAndSpacePressOnlyAButtonTheUserTabbedTo) {
  auto window = MakeWindow();
  window->Activate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
  const auto pressNothing = [&] {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
      press(key);
    }
    EXPECT_TRUE(window->isVisible());
    ExpectSelected(*window, Page::kMonitor);
    EXPECT_EQ(dynamic_cast<CButtonEx*>(QApplication::focusWidget()), nullptr);
  };
  EXPECT_EQ(QApplication::focusWidget(), window.get());
  pressNothing();

  // Tab back from the window to the last button, close; once more to hide.
  press(Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), window->button(ButtonId::kClose));
  EXPECT_TRUE(window->button(ButtonId::kClose)->KeyboardFocused());
  press(Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), window->button(ButtonId::kHide));
  press(Qt::Key_Return);
  EXPECT_FALSE(window->isVisible());

  window->OnTrayActivated(QSystemTrayIcon::DoubleClick);
  ASSERT_TRUE(window->isVisible());
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  pressNothing();
  EXPECT_FALSE(window->button(ButtonId::kHide)->KeyboardFocused());
}

// Brought back, the window is centred; on a screen too small for it (a 1024 x 600 panel,
// 1920 x 1080 at 200 %) its top and right stay on the screen, so the drag strip and the
// close button can be reached.
TEST(WindowPlace, CentredOrKeptReachableOnASmallScreen) {
  const QSize window(1049, 600);
  const struct {
    QRect screen;
    QRect available;
    QPoint place;
  } cases[] = {
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {435, 240}},
      {{0, 0, 1920, 1080}, {0, 30, 1920, 1050}, {435, 240}},
      {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, {2035, 212}},
      {{0, 0, 1024, 600}, {0, 0, 1024, 600}, {-25, 0}},
      {{0, 0, 960, 540}, {0, 28, 960, 512}, {-89, 28}},
      {{0, 0, 1280, 620}, {0, 40, 1280, 580}, {115, 40}},
  };
  for (const auto& c : cases) {
    const QPoint place = WindowPlace(c.screen, c.available, window);
    EXPECT_EQ(place, c.place) << c.screen.width() << "x" << c.screen.height();
    const QRect close(place + QPoint(1005, 20), QSize(24, 24));
    EXPECT_TRUE(c.available.contains(close));
  }
}

TEST(UsableArea, KeepsRoomForPanelsOnlyWhereThePlatformCannotTellThem) {
  const struct {
    const char* name;
    QRect screen;
    QRect available;
    bool tells;
    QRect usable;
  } cases[] = {
      {"X11 with a panel", {0, 0, 1920, 1080}, {0, 30, 1920, 1050}, true, {0, 30, 1920, 1050}},
      {"X11 without panels", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true, {0, 0, 1920, 1080}},
      // 1920 x 1080 at scale 2 on Wayland: 960 x 540, panels unknown.
      {"Wayland", {0, 0, 960, 540}, {0, 0, 960, 540}, false, {0, 48, 960, 444}},
      {"Wayland, second output",
       {960, 0, 960, 540},
       {960, 0, 960, 540},
       false,
       {960, 48, 960, 444}},
      {"Wayland, a platform that did tell",
       {0, 0, 960, 540},
       {0, 30, 960, 510},
       false,
       {0, 30, 960, 510}},
      {"Wayland, a tiny screen", {0, 0, 320, 180}, {0, 0, 320, 180}, false, {0, 0, 320, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect usable = UsableArea(c.screen, c.available, c.tells);
    EXPECT_EQ(usable, c.usable);
    // The window shrunk to fit there keeps its drag strip below a 30-pixel top panel.
    const QSize window(1049, 600);
    const QSize shrunk = ScaledWindowSize(window, WindowFitScale(window, usable.size()));
    const QPoint place = WindowPlace(c.screen, usable, shrunk);
    if (usable.y() > c.available.y()) {
      EXPECT_GE(place.y(), c.screen.y() + 30);
    }
  }
}

TEST_F(TrayWindowTest, ReconnectRescansTheSerialPorts) {
  PtyDisplay display;
  MainWindowOptions options = Options();
  options.monitor.extraPorts = {display.path()};
  CCQuarnelDlg window(options);
  MonitorEngine& engine = window.monitorPage()->engine();
  EXPECT_TRUE(engine.LinkPresent());  // the start-up scan found it
  const QString onPort = QStringLiteral("屏幕已连接：") + QString::fromStdString(display.path());
  EXPECT_EQ(window.ConnectionText(), onPort);
  EXPECT_EQ(window.connectionMark()->Text(), onPort);

  const struct {
    std::vector<std::uint8_t> answer;
    bool present;
  } steps[] = {{kNoAnswer, false}, {kDisplayAnswer, true}};
  for (const auto& step : steps) {
    display.SetAnswer(step.answer);
    CButtonEx* reconnect = window.button(ButtonId::kReconnect);
    QTest::mouseClick(reconnect, Qt::LeftButton, {}, reconnect->rect().center());
    EXPECT_EQ(engine.LinkPresent(), step.present);
    // Reconnect no longer only flashes: the mark and the tray say where the values go.
    const QString said = step.present ? onPort : QStringLiteral("未连接屏幕");
    EXPECT_EQ(window.connectionMark()->Text(), said);
    EXPECT_EQ(window.trayIcon()->toolTip(), QStringLiteral("TORVEN KAI\n") + said);
  }
}

// Another program holds the display's port: the window says the display is busy (the cure is
// closing that program), not that there is none; once free, reconnect finds it.
TEST_F(TrayWindowTest, APortHeldByAnotherProgramReadsAsABusyDisplay) {
  PtyDisplay display;
  const int other = ::open(display.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  MainWindowOptions options = Options();
  options.monitor.extraPorts = {display.path()};
  CCQuarnelDlg window(options);
  const QString port = QString::fromStdString(display.path());
  EXPECT_EQ(window.ConnectionText(), QStringLiteral("屏幕被其他程序占用：") + port);

  ::close(other);
  CButtonEx* reconnect = window.button(ButtonId::kReconnect);
  QTest::mouseClick(reconnect, Qt::LeftButton, {}, reconnect->rect().center());
  EXPECT_EQ(window.ConnectionText(), QStringLiteral("屏幕已连接：") + port);
}

// A display that stops reading holds each frame write for seconds with the port locked. The
// window goes on answering meanwhile: the named-port retry, the connection text after each
// cycle and the reconnect button hand their work to the worker or read what it published.
TEST_F(TrayWindowTest, AStuckDisplayNeverHoldsUpTheWindow) {
  PtyDisplay display;
  MainWindowOptions options = Options();
  options.monitor.extraPorts = {display.path()};
  options.monitor.interval = std::chrono::milliseconds(50);
  options.monitor.startDelay = std::chrono::milliseconds(1);
  CCQuarnelDlg window(options);
  ASSERT_TRUE(window.monitorPage()->engine().LinkPresent());
  display.StopReading();

  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qint64 longest = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, clock.elapsed() - last);
    last = clock.elapsed();
  });
  tick.start(10);
  QTimer::singleShot(1500, &window, [&window] {
    CButtonEx* reconnect = window.button(ButtonId::kReconnect);
    QTest::mouseClick(reconnect, Qt::LeftButton, {}, reconnect->rect().center());
  });
  QTest::qWait(3000);
  tick.stop();
  ::testing::Test::RecordProperty("longest_event_wait_ms", static_cast<int>(longest));
  // A frame write waits up to 2.3 s; anything near that means the window waited on it. The
  // bound leaves a loaded machine room (the wait measured here is about 10-20 ms).
  EXPECT_LT(longest, 1000) << "the window waited " << longest << " ms";
  // The reconnect's scan found the display silent; the worker said so, and the window shows it.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return window.ConnectionText() == QStringLiteral("未连接屏幕"); }, 5000));
  EXPECT_EQ(window.connectionMark()->Text(), QStringLiteral("未连接屏幕"));
}

TEST_F(TrayWindowTest, AWorkerCycleReachesTheControlsThroughTheUiThread) {
  SensorSnapshot values;
  values.cpuTemperature = 45.7f;
  values.gpuTemperature = 61.2f;
  values.cpuLoad = 37.6f;
  values.cpuClock = 3600.4f;
  values.gpuFan = 1450.0f;
  values.gpuPower = 212.9f;
  sensors_ = ScriptedSensors(values);
  auto window = MakeWindow();
  CHDMonDlg* page = window->monitorPage();

  std::thread worker([page] { page->engine().RunCycle(); });
  worker.join();
  // Queued, not applied: this thread has not run its events yet.
  EXPECT_EQ(page->label(0)->Text(), QString());
  EXPECT_EQ(page->bar(0)->LastValue(), 0);

  // In the tray nobody sees the controls: the values wait for the window to show.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(page->label(static_cast<int>(MonitorRowOf(&SensorSnapshot::cpuLoad)))->Text(),
            QString());
  EXPECT_EQ(page->gauge(Gauge::kCpu)->ValueText(), QString());
  window->RestoreWindow();
  EXPECT_EQ(page->bar(static_cast<int>(MonitorRowOf(&SensorSnapshot::cpuLoad)))->LastValue(), 37);
  EXPECT_EQ(page->label(static_cast<int>(MonitorRowOf(&SensorSnapshot::cpuLoad)))->Text(),
            QStringLiteral("37 %"));
  EXPECT_EQ(page->bar(static_cast<int>(MonitorRowOf(&SensorSnapshot::cpuClock)))->LastValue(),
            3600);
  EXPECT_EQ(page->label(static_cast<int>(MonitorRowOf(&SensorSnapshot::gpuFan)))->Text(),
            QStringLiteral("1450 RPM"));
  EXPECT_EQ(page->label(static_cast<int>(MonitorRowOf(&SensorSnapshot::gpuPower)))->Text(),
            QStringLiteral("213 W"));
  EXPECT_EQ(page->gauge(Gauge::kCpu)->ValueText(), QStringLiteral("45"));
  EXPECT_EQ(page->gauge(Gauge::kGpu)->ValueText(), QStringLiteral("61"));
  EXPECT_EQ(page->gauge(Gauge::kGpu)->Caption(), QStringLiteral("GPU"));
}

// Counts the calls queued to an object (what a worker's cycle sends the UI thread).
class QueuedCallCounter : public QObject {
 public:
  explicit QueuedCallCounter(QObject& watched) { watched.installEventFilter(this); }
  int calls = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) ++calls;
    return QObject::eventFilter(watched, event);
  }
};

void RunCycleOnAWorker(CHDMonDlg& page) {
  std::thread worker([&page] { page.engine().RunCycle(); });
  worker.join();
  QCoreApplication::processEvents();
}

// In the tray a cycle costs the UI thread nothing: no call is queued to the hidden page,
// yet the window shows the latest cycle's values the moment it comes back, and while shown
// each cycle reaches the controls.
TEST_F(TrayWindowTest, AHiddenPageIsNotWokenByCyclesAndShowsTheLatestValuesAtOnce) {
  PtyDisplay display;
  MainWindowOptions options = Options();
  options.monitor.extraPorts = {display.path()};
  SensorSnapshot values;
  values.cpuLoad = 12.0f;
  sensors_ = ScriptedSensors(values);
  CCQuarnelDlg window(options);
  CHDMonDlg* page = window.monitorPage();
  const int load = static_cast<int>(MonitorRowOf(&SensorSnapshot::cpuLoad));
  ASSERT_FALSE(window.isVisible());
  RunCycleOnAWorker(*page);

  QueuedCallCounter counter(*page);
  for (float percent : {55.0f, 81.0f}) {
    values.cpuLoad = percent;
    sensors_ = ScriptedSensors(values);
    RunCycleOnAWorker(*page);
  }
  EXPECT_EQ(counter.calls, 0);
  EXPECT_EQ(page->label(load)->Text(), QString());

  window.RestoreWindow();
  EXPECT_EQ(page->label(load)->Text(), QStringLiteral("81 %"));
  EXPECT_EQ(page->bar(load)->LastValue(), 81);

  values.cpuLoad = 7.0f;
  sensors_ = ScriptedSensors(values);
  RunCycleOnAWorker(*page);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(page->label(load)->Text(), QStringLiteral("7 %"));

  // Another page in front: the monitor page is off screen as in the tray.
  window.ShowPage(Page::kInformation);
  values.cpuLoad = 33.0f;
  sensors_ = ScriptedSensors(values);
  RunCycleOnAWorker(*page);
  EXPECT_EQ(counter.calls, 1);
  window.ShowPage(Page::kMonitor);
  EXPECT_EQ(page->label(load)->Text(), QStringLiteral("33 %"));
}

// The tray's tooltip says where the values go, so a display lost in a hidden window's cycle
// still reaches it.
TEST_F(TrayWindowTest, ADisplayLostWhileHiddenIsToldByTheTrayTooltip) {
  PtyDisplay display;
  MainWindowOptions options = Options();
  options.monitor.extraPorts = {display.path()};
  CCQuarnelDlg window(options);
  ASSERT_FALSE(window.isVisible());
  RunCycleOnAWorker(*window.monitorPage());
  EXPECT_EQ(window.trayIcon()->toolTip(),
            QStringLiteral("TORVEN KAI\n屏幕已连接：") + QString::fromStdString(display.path()));

  display.Vanish();
  RunCycleOnAWorker(*window.monitorPage());
  EXPECT_EQ(window.trayIcon()->toolTip(), QStringLiteral("TORVEN KAI\n未连接屏幕"));
  EXPECT_EQ(window.connectionMark()->Text(), QStringLiteral("未连接屏幕"));
}

// The window looks for a named display only while it is missing: one that went away and
// comes back behind the same name (a restarted simulator) is found again by the retry.
TEST_F(TrayWindowTest, ANamedDisplayThatComesBackIsFoundAgain) {
  const std::filesystem::path named = (home_.path() + "/display").toStdString();
  const auto pointAt = [&named](const std::string& target) {
    std::filesystem::remove(named);
    if (!target.empty()) std::filesystem::create_symlink(target, named);
  };
  auto display = std::make_unique<PtyDisplay>();
  pointAt(display->path());
  MainWindowOptions options = Options();
  options.monitor.extraPorts = {named.string()};
  CCQuarnelDlg window(options);
  const QString connected = QStringLiteral("TORVEN KAI\n屏幕已连接：") + named.c_str();
  const QString none = QStringLiteral("TORVEN KAI\n未连接屏幕");
  RunCycleOnAWorker(*window.monitorPage());
  ASSERT_EQ(window.trayIcon()->toolTip(), connected);

  display->Vanish();
  pointAt({});
  RunCycleOnAWorker(*window.monitorPage());
  ASSERT_EQ(window.trayIcon()->toolTip(), none);
  display.reset();
  PtyDisplay back;
  pointAt(back.path());
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.trayIcon()->toolTip() == connected; }, 10000))
      << window.trayIcon()->toolTip().toStdString();
  std::filesystem::remove(named);
}

TEST_F(TrayWindowTest, AValueNeverFoundShowsDashesAndAnEmptyBar) {
  SensorSnapshot values;
  values.cpuFan = 0.0f;  // absent
  values.gpuFan = 0.0f;  // a fan found standing still
  values.gpuPower = 212.9f;
  values.gpuTemperature = 0.0f;  // absent
  sensors_ = ScriptedSensors(values, {&SensorSnapshot::cpuFan, &SensorSnapshot::cpuPower,
                                      &SensorSnapshot::gpuTemperature});
  auto window = MakeWindow();
  window->RestoreWindow();
  CHDMonDlg* page = window->monitorPage();
  page->engine().RunCycle();
  QCoreApplication::processEvents();

  const struct {
    MonitorRow row;
    QString text;
    int bar;
  } rows[] = {{MonitorRowOf(&SensorSnapshot::cpuFan), QStringLiteral("--"), 0},
              {MonitorRowOf(&SensorSnapshot::cpuPower), QStringLiteral("--"), 0},
              {MonitorRowOf(&SensorSnapshot::gpuFan), QStringLiteral("0 RPM"), 0},
              {MonitorRowOf(&SensorSnapshot::gpuPower), QStringLiteral("213 W"), 212}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.row));
    EXPECT_EQ(page->label(static_cast<int>(r.row))->Text(), r.text);
    EXPECT_EQ(page->bar(static_cast<int>(r.row))->LastValue(), r.bar);
  }
  EXPECT_EQ(page->gauge(Gauge::kGpu)->ValueText(), QStringLiteral("--"));
  EXPECT_EQ(page->gauge(Gauge::kGpu)->Sweep(), 0);
  EXPECT_EQ(page->gauge(Gauge::kCpu)->ValueText(), QStringLiteral("0"));  // found at 0
}

TEST_F(TrayWindowTest, InformationRowsShowTheInventory) {
  auto window = MakeWindow();
  CHDInfoDlg* info = window->infoPage();
  HardwareInventory full;
  full.processorName = std::string(300, 'W');
  full.diskNames = {"Disk A", "Disk B", "Disk C"};
  full.soundDeviceNames = {"Card 0"};
  const struct {
    HardwareInventory inventory;
    QString disk;
    QString sound;
  } cases[] = {
      {HardwareInventory{}, QString(), QString()},
      {full, QStringLiteral("Disk A"), QStringLiteral("Card 0")},
  };
  for (const auto& c : cases) {
    info->SetInventory(c.inventory);
    EXPECT_EQ(info->caption(3)->Text(), QStringLiteral("硬盘型号"));
    EXPECT_EQ(info->caption(5)->Text(), QStringLiteral("声卡型号"));
    EXPECT_EQ(info->caption(7)->Text(), QStringLiteral("系统版本"));
    EXPECT_EQ(info->value(3)->Text(), c.disk);
    EXPECT_EQ(info->value(5)->Text(), c.sound);
    EXPECT_EQ(info->value(0)->Text(), QString::fromStdString(c.inventory.processorName));
  }
  // The rows reach the panel's right rim, the last one above its bottom edge.
  EXPECT_EQ(info->value(0)->geometry(), QRect(160, 26, 530, 25));
  EXPECT_EQ(info->value(7)->geometry(), QRect(160, 362, 530, 25));
  EXPECT_LT(info->value(7)->geometry().bottom() + 20, 412);
}

// A name too long for its row ends in "…" and is whole in the tooltip; one that fits is
// drawn as it is, without a tooltip.
TEST_F(TrayWindowTest, ALongNameIsShortenedWithItsWholeTextAsTooltip) {
  auto window = MakeWindow();
  CHDInfoDlg* info = window->infoPage();
  HardwareInventory inventory;
  inventory.mainboardName =
      "ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING (WI-FI) II Rev 1.xx "
      "with a very long board description";
  inventory.processorName = "AMD Ryzen 7 5800X";
  info->SetInventory(inventory);
  const QString whole = QString::fromStdString(inventory.mainboardName);
  EXPECT_EQ(info->value(1)->Text(), whole);
  EXPECT_EQ(info->value(1)->toolTip(), whole);
  const QString drawn = info->value(1)->DrawnText();
  EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
  EXPECT_TRUE(whole.startsWith(drawn.chopped(1)));
  // The row is used, not given up early.
  EXPECT_GT(drawn.size(), whole.size() / 3);
  EXPECT_EQ(info->value(0)->DrawnText(), QStringLiteral("AMD Ryzen 7 5800X"));
  EXPECT_TRUE(info->value(0)->toolTip().isEmpty());
}

TEST_F(TrayWindowTest, EachSettingChangeWritesOneKeyAndApplies) {
  auto window = MakeWindow();
  IniFile ini;
  ini.SetPath(window->settingsPath());
  const std::filesystem::path entry =
      std::filesystem::path(home_.path().toStdString()) / "autostart" / "Quarnel.desktop";

  window->ChangeUnit(TemperatureUnit::kFahrenheit);
  EXPECT_EQ(ini.ReadValue(kSettingsSection, kKeyTemperature), "0");
  EXPECT_EQ(window->monitorPage()->engine().temperatureUnit(), TemperatureUnit::kFahrenheit);

  window->ChangeAutoStart(AutoStart::kOff);
  EXPECT_EQ(ini.ReadValue(kSettingsSection, kKeyAutoStart), "0");
  EXPECT_FALSE(std::filesystem::exists(entry));
  window->ChangeAutoStart(AutoStart::kOn);
  EXPECT_EQ(ini.ReadValue(kSettingsSection, kKeyAutoStart), "1");
  EXPECT_TRUE(std::filesystem::exists(entry));
  // Neither change touched the other's value.
  EXPECT_EQ(window->settings().temperatureUnit, TemperatureUnit::kFahrenheit);
  EXPECT_EQ(window->settings().autoStart, AutoStart::kOn);
}

// The first start makes the entry, with the settings folder it was given; an entry the user
// removed afterwards stays removed.
TEST_F(TrayWindowTest, FirstStartWritesTheEntryAndLaterStartsLeaveARemovedOneAlone) {
  const std::filesystem::path entry =
      std::filesystem::path(home_.path().toStdString()) / "autostart" / "Quarnel.desktop";
  MakeWindow().reset();
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(" --config-dir \"" + Options().configDir.string() + "\"\n"),
            std::string::npos)
      << text;
  ASSERT_TRUE(std::filesystem::remove(entry));

  auto window = MakeWindow();
  EXPECT_FALSE(std::filesystem::exists(entry));
  // Only the start button puts it back.
  window->ChangeAutoStart(AutoStart::kOn);
  EXPECT_TRUE(std::filesystem::exists(entry));
}

// The icon stays while the program runs, whichever way the window came back.
TEST_F(TrayWindowTest, EveryWayBackShowsTheWindowAndKeepsTheIcon) {
  auto window = MakeWindow();
  window->OnTrayActivated(QSystemTrayIcon::Context);
  EXPECT_FALSE(window->isVisible());

  const struct {
    const char* name;
    std::function<void()> bringBack;
  } ways[] = {
      {"second start", [&] { window->Activate(); }},
      {"double-click", [&] { window->OnTrayActivated(QSystemTrayIcon::DoubleClick); }},
      {"menu", [&] { window->trayIcon()->contextMenu()->actions().at(0)->trigger(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    window->HideToTray();
    EXPECT_FALSE(window->isVisible());
    way.bringBack();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->TrayIconShown());
    ExpectSelected(*window, Page::kMonitor);
  }
}

TEST_F(TrayWindowTest, WithoutATrayTheWindowStartsShownAndHideMinimises) {
  MainWindowOptions options = Options();
  options.trayAvailable = false;
  CCQuarnelDlg window(options);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.TrayIconShown());
  CButtonEx* hide = window.button(ButtonId::kHide);
  QTest::mouseClick(hide, Qt::LeftButton, {}, hide->rect().center());
  EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMinimized));
  // A second start brings it back.
  window.Activate();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMinimized));
}

// Started with the session before the panel's tray exists: the window shows, and hides to
// the tray once one comes, unless the user asked for the window meanwhile. A tray that goes
// brings a hidden window back.
TEST_F(TrayWindowTest, ALateTrayTakesTheWindowThatWasShownForLackOfIt) {
  for (const bool activatedMeanwhile : {false, true}) {
    SCOPED_TRACE(activatedMeanwhile);
    bool tray = false;
    MainWindowOptions options = Options();
    options.trayAvailable.reset();
    options.askForTray = [&tray] { return tray; };
    options.trayWatchInterval = std::chrono::milliseconds(10);
    CCQuarnelDlg window(options);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.TrayIconShown());
    // The hide button says what it does: minimise while there is no tray.
    CButtonEx* hide = window.button(ButtonId::kHide);
    EXPECT_EQ(hide->accessibleName(), QStringLiteral("最小化"));
    EXPECT_EQ(hide->toolTip(), hide->accessibleName());
    EXPECT_TRUE(hide->accessibleDescription().contains(QStringLiteral("没有托盘")));
    if (activatedMeanwhile) window.Activate();

    tray = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.TrayIconShown(); }, 5000));
    EXPECT_EQ(window.isVisible(), activatedMeanwhile);
    EXPECT_EQ(hide->accessibleName(), QStringLiteral("隐藏到托盘"));

    window.HideToTray();
    tray = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
    EXPECT_EQ(hide->accessibleName(), QStringLiteral("最小化"));
  }
}

TEST_F(TrayWindowTest, RenderedPagesAreTheShapedWindow) {
  auto window = MakeWindow();
  const QImage image = RenderWindow(*window);
  ASSERT_EQ(image.size(), QSize(1049, 600));
  // Rounded corners are cut away; the middle of the title strip is the background.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(1048, 599)), 0);
  EXPECT_EQ(qAlpha(image.pixel(500, 10)), 255);
  EXPECT_TRUE(window->shape().contains(QPoint(500, 10)));
  EXPECT_FALSE(window->shape().contains(QPoint(0, 0)));
}

}  // namespace
}  // namespace quarnel::test
