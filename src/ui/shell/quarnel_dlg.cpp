// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/quarnel_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <utility>

#include "backgrounds.h"
#include "settings/autostart.h"
#include "settings/config_location.h"
#include "settings/settings_store.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/skin.h"
#include "ui/controls/skin_font.h"
#include "ui/controls/static_ex.h"
#include "ui/pages/hd_info_dlg.h"
#include "ui/pages/tft_dlg.h"
#include "ui/shell/scaled_window.h"
#include "ui/shell/wait_notifier.h"

namespace quarnel {
namespace {

constexpr int kBackgroundId = 333;

// Indexed by ButtonId: the four title buttons, then the three page buttons.
constexpr std::array<const char*, 7> kButtonNames{"ReCom",  "Set",     "Min", "Close",
                                                  "HD_Mon", "HD_Info", "Tft"};

// Indexed by ButtonId: what each button is called to assistive technology and in its
// tooltip, and what it does beyond its name.
struct ButtonText {
  const char* name;
  const char* description;
};
constexpr std::array<ButtonText, 7> kButtonTexts{{
    {QT_TRANSLATE_NOOP("CCQuarnelDlg", "重新连接屏幕"),
     QT_TRANSLATE_NOOP("CCQuarnelDlg", "重新在串口上查找屏幕")},
    {QT_TRANSLATE_NOOP("CCQuarnelDlg", "设置"),
     QT_TRANSLATE_NOOP("CCQuarnelDlg", "温度单位、开机自启和版本信息")},
    {QT_TRANSLATE_NOOP("CCQuarnelDlg", "隐藏到托盘"),
     QT_TRANSLATE_NOOP("CCQuarnelDlg", "程序继续在托盘中运行")},
    {QT_TRANSLATE_NOOP("CCQuarnelDlg", "退出"),
     QT_TRANSLATE_NOOP("CCQuarnelDlg", "结束程序，屏幕不再显示数值")},
    {QT_TRANSLATE_NOOP("CCQuarnelDlg", "硬件监控"),
     QT_TRANSLATE_NOOP("CCQuarnelDlg", "实时的传感器数值")},
    {QT_TRANSLATE_NOOP("CCQuarnelDlg", "硬件信息"),
     QT_TRANSLATE_NOOP("CCQuarnelDlg", "本机的硬件型号")},
    {QT_TRANSLATE_NOOP("CCQuarnelDlg", "屏幕设置"),
     QT_TRANSLATE_NOOP("CCQuarnelDlg", "屏幕显示哪些数值、切换速度、动画和方向")},
}};

// The hide button where the desktop has no tray to hide to.
constexpr ButtonText kMinimiseText{
    QT_TRANSLATE_NOOP("CCQuarnelDlg", "最小化"),
    QT_TRANSLATE_NOOP("CCQuarnelDlg", "桌面没有托盘：窗口最小化到任务栏")};

QPoint ButtonPlace(std::size_t index) {
  const std::size_t titles = places::kTitleButtons.size();
  return index < titles ? places::kTitleButtons[index] : places::kPageButtons[index - titles];
}

}  // namespace

CCQuarnelDlg::CCQuarnelDlg(MainWindowOptions options)
    : SkinnedPage(nullptr, kBackgroundId, Qt::Window | Qt::FramelessWindowHint),
      options_(std::move(options)) {
  // The program's name as its logo shows it: what a screen reader says of the window and
  // what the desktop lists it by.
  setWindowTitle(QCoreApplication::translate("CCQuarnelDlg", "Quarnel"));
  // The focus rests on the window itself until the user moves it: Enter and Space then
  // press nothing, and Tab goes to the first button.
  setFocusPolicy(Qt::ClickFocus);
  setWindowIcon(QIcon(ProgramIconPath(false)));
  setFixedSize(kWidth, kHeight);
  // Translucent as well as masked: on Wayland a mask cuts input only, so the shape shows
  // only when what lies outside the picture is painted transparent.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  // The background is a pixel wider and taller than the window.
  if (!background().isNull()) {
    shape_ = mask() & QRegion(0, 0, kWidth, kHeight);
    setMask(shape_);
  } else {
    shape_ = QRegion(0, 0, kWidth, kHeight);
  }

  skinFolder_ = options_.skinFolder.isEmpty() ? SkinFolder() : options_.skinFolder;
  settingsPath_ = SettingsFilePath(options_.configDir);
  SetUpButtons();

  monitorPage_ = new CHDMonDlg(this, options_.monitor);
  session_ = std::make_unique<StreamingSession>(SessionOptions(), monitorPage_->view());
  settings_ = session_->settings();
  // The file now on disk makes every later start a start like any other.
  firstStart_ =
      options_.interactive && session_->loaded().firstStart && session_->loaded().defaultsWritten;
  monitorPage_->InitMonitor(*session_, skinFolder_);
  monitorPage_->setGeometry(places::kPage);
  monitorPage_->onConnection = [this](const QString& text) { ShowConnection(text); };
  monitorPage_->RefreshConnection();
  monitorPage_->show();

  infoPage_ = new CHDInfoDlg(this);
  infoPage_->SetSystemInfo(&session_->systemInfo());
  infoPage_->setGeometry(places::kPage);
  infoPage_->hide();

  // The session outlives the pages; the unit that comes with the record is set on its own
  // (ChangeUnit), as the window does.
  displayPage_ = new CTftDlg(this, [session = session_.get()](TemperatureUnit, TftConfig config) {
    session->ApplySettings(config);
  });
  displayPage_->save = [this](std::string_view key, std::uint8_t value) {
    settings_.tftConfig = displayPage_->config();
    SaveSetting(key, value);
  };
  displayPage_->ApplySettings(skinFolder_, settingsPath_, settings_.temperatureUnit,
                              settings_.tftConfig);
  displayPage_->setGeometry(places::kPage);
  // Tab goes down the page buttons, through the page shown (the display page keeps its own
  // order), then along the title buttons.
  const std::pair<QWidget*, QWidget*> links[] = {
      {button(ButtonId::kMonitorPage), button(ButtonId::kInfoPage)},
      {button(ButtonId::kInfoPage), button(ButtonId::kDisplayPage)},
      {button(ButtonId::kDisplayPage), displayPage_->firstButton()},
      {displayPage_->lastButton(), button(ButtonId::kReconnect)},
      {button(ButtonId::kReconnect), button(ButtonId::kSettings)},
      {button(ButtonId::kSettings), button(ButtonId::kHide)},
      {button(ButtonId::kHide), button(ButtonId::kClose)},
  };
  for (const auto& [from, to] : links) setTabOrder(from, to);
  displayPage_->hide();
  setFocus(Qt::OtherFocusReason);

  if (!options_.interactive) return;
  SetScale(options_.scale);
  // A new resolution or scale, or a screen plugged in: the window may no longer fit, or fit
  // again unshrunk.
  const auto watch = [this](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { Refit(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { Refit(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, watch);
  if (options_.watchDevices && session_->NoticeFd() >= 0) {
    noticeNotifier_ = WatchWaitHandle(session_->NoticeFd(), this, [this] { ReadDeviceNotices(); });
  }
  if (options_.watchDevices && session_->SensorDeviceFd() >= 0) {
    // Sensor chips and GPUs coming and going: the worker looks for the sensors again.
    sensorDeviceNotifier_ = WatchWaitHandle(session_->SensorDeviceFd(), this,
                                            [this] { session_->ReadSensorDeviceEvents(); });
  }
  if (session_->SettingsFd() >= 0) {
    settingsNotifier_ =
        WatchWaitHandle(session_->SettingsFd(), this, [this] { FollowSettingsFile(); });
  }
  if (session_->LogindFd() >= 0) {
    logindNotifier_ =
        WatchWaitHandle(session_->LogindFd(), this, [this] { session_->ReadLogind(); });
  }
  // Every orderly end (the close button, the tray's Quit, SIGTERM, SIGINT) passes here
  // while the ports are open: the display is left dark.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { session_->Stop(); });
  // The desktop session is ending; the display server may go before the program can quit.
  // A logout that is cancelled leaves the program running, so streaming comes back.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
    session_->Darken();
    QTimer::singleShot(kCancelledLogoutResume, this, [this] { session_->Resume(); });
  });
  if (const auto interval = session_->PortRetryInterval()) {
    // Named ports (a simulator, a port sysfs does not list) may appear after start-up. The
    // timer rests while every one is held, until the session tells one was lost.
    connect(&namedPortTimer_, &QTimer::timeout, this, [this] { ProbeNamedPorts(); });
    namedPortTimer_.setInterval(*interval);
    if (!session_->NamedPortsHeld()) namedPortTimer_.start();
  }
  if (options_.trayAvailable) {
    trayAvailable_ = *options_.trayAvailable;
  } else if (UseOwnTrayItem()) {
    CreateTrayIcon();
    // The bus says when a watcher comes or goes: nothing to poll.
    options_.askForTray = [this] { return OwnTrayItemRegistered(); };
    trayAvailable_ = OwnTrayItemRegistered();
  } else {
    if (!options_.askForTray)
      options_.askForTray = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    trayAvailable_ = options_.askForTray();
    connect(&trayWatch_, &QTimer::timeout, this, [this] { CheckForTray(); });
    trayWatch_.start(options_.trayWatchInterval);
  }
  NameHideButton();
  if (trayAvailable_) {
    HideToTray();
    if (firstStart_) AnnounceTray();
  } else {
    // Nothing could bring a window back from a tray that does not exist.
    RestoreWindow();
    shownForLackOfTray_ = true;
  }
}

CCQuarnelDlg::~CCQuarnelDlg() {
  // The host hands the window back before anything of it goes.
  host_.reset();
  ownItem_.reset();
  namedPortTimer_.stop();
  trayWatch_.stop();
  delete noticeNotifier_;
  noticeNotifier_ = nullptr;
  delete sensorDeviceNotifier_;
  sensorDeviceNotifier_ = nullptr;
  delete settingsNotifier_;
  settingsNotifier_ = nullptr;
  delete logindNotifier_;
  logindNotifier_ = nullptr;
  // The worker ends before the page it shows on; the devices and the provider close after
  // every page has gone.
  session_->Stop();
  delete monitorPage_;
  monitorPage_ = nullptr;
  delete infoPage_;
  infoPage_ = nullptr;
  delete displayPage_;
  displayPage_ = nullptr;
  session_.reset();
}

StreamingSessionOptions CCQuarnelDlg::SessionOptions() {
  StreamingSessionOptions session;
  session.settingsPath = settingsPath_;
  // Rendering reads the user's settings but never creates a file or an autostart entry.
  session.createSettings = options_.interactive;
  session.registerAutoStart = [this](std::uint8_t value) { RegisterAutoStart(AutoStart{value}); };
  session.loadProvider = options_.loadSdk;
  session.collectInventory = options_.collectInventory;
  session.watchDevices = options_.interactive && options_.watchDevices;
  session.watchLogind = options_.interactive && options_.watchDevices;
  session.namedPorts = options_.monitor.extraPorts;
  session.sysfsRoot = options_.monitor.sysfsRoot;
  session.makeHid = options_.monitor.makeHid;
  session.interval = options_.monitor.interval;
  session.sensors = options_.sensors;
  // The worker found or lost the display: said at once, not at the end of the next cycle.
  session.onLinkChange = [this](const std::string& why, bool) {
    QMetaObject::invokeMethod(
        this,
        [this, rescan = why == kRescanReason] {
          if (monitorPage_ == nullptr) return;
          monitorPage_->RefreshConnection();
          if (rescan) TellReconnectResult();
        },
        Qt::QueuedConnection);
  };
  session.onNamedPortLost = [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (session_ == nullptr) return;
          // Probed at once, then every tick, as after start-up.
          ProbeNamedPorts();
          if (!namedPortTimer_.isActive()) namedPortTimer_.start();
        },
        Qt::QueuedConnection);
  };
  return session;
}

void CCQuarnelDlg::SetUpButtons() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = new CButtonEx(this);
    NameControl(*buttons_[i], QCoreApplication::translate("CCQuarnelDlg", kButtonTexts[i].name),
                QCoreApplication::translate("CCQuarnelDlg", kButtonTexts[i].description));
  }
  // The page buttons are the window's tabs: one of them is selected. No button group: Tab
  // goes through all three, as through every other button.
  for (ButtonId id : {ButtonId::kMonitorPage, ButtonId::kInfoPage, ButtonId::kDisplayPage}) {
    button(id)->setCheckable(true);
    button(id)->accessibleRole = QAccessible::PageTab;
  }
  connectionMark_ = new CStaticEx(this);
  connectionMark_->setAccessibleName(QCoreApplication::translate("CCQuarnelDlg", "屏幕连接"));
  connectionMark_->SetBrush(QBrush(QColor(160, 169, 189)));
  connectionMark_->SetFont(QString::fromUtf16(kSkinFontFamily), 9.0);
  connectionMark_->setGeometry(places::kConnectionMark);
  connectionMark_->layoutWidth = places::kConnectionMark.width();
  connectionMark_->layoutHeight = places::kConnectionMark.height();
  saveProblemTimer_.setSingleShot(true);
  saveProblemTimer_.setInterval(10000);
  connect(&saveProblemTimer_, &QTimer::timeout, this, [this] {
    connectionMark_->setToolTip(QString());
    ShowConnection(connection_);
  });
  // A long port path ends in "…"; the tooltip always has the whole text.
  connectionMark_->SetElide(true);
  const auto load = [this](ButtonId id) {
    CButtonEx* b = button(id);
    const auto index = static_cast<std::size_t>(id);
    const QString base = skinFolder_ + QString::fromLatin1(kButtonNames.at(index));
    b->position = ButtonPlace(index);
    b->SetImages(base + ".png", base + "_P.png", base + "_H.png");
  };
  load(ButtonId::kReconnect);
  load(ButtonId::kSettings);
  load(ButtonId::kClose);
  load(ButtonId::kHide);
  button(ButtonId::kMonitorPage)->setChecked(true);
  button(ButtonId::kMonitorPage)->update();
  load(ButtonId::kMonitorPage);
  load(ButtonId::kInfoPage);
  load(ButtonId::kDisplayPage);

  connect(button(ButtonId::kReconnect), &QAbstractButton::clicked, this, [this] {
    Reconnect();
    // The scan runs on the worker; its result follows when the worker has done it.
    reconnectPressed_ = true;
    TellResultOnControl(*button(ButtonId::kReconnect),
                        QCoreApplication::translate("CCQuarnelDlg", "正在重新连接…"));
  });
  connect(button(ButtonId::kSettings), &QAbstractButton::clicked, this,
          [this] { OpenSettingsPopup(); });
  connect(button(ButtonId::kHide), &QAbstractButton::clicked, this, [this] { HideToTray(); });
  connect(button(ButtonId::kClose), &QAbstractButton::clicked, this, [this] { close(); });
  connect(button(ButtonId::kMonitorPage), &QAbstractButton::clicked, this,
          [this] { ShowPage(Page::kMonitor); });
  connect(button(ButtonId::kInfoPage), &QAbstractButton::clicked, this,
          [this] { ShowPage(Page::kInformation); });
  connect(button(ButtonId::kDisplayPage), &QAbstractButton::clicked, this,
          [this] { ShowPage(Page::kDisplay); });
}

void CCQuarnelDlg::NameHideButton() {
  // Without a tray the button minimises, and says so.
  const ButtonText text =
      trayAvailable_ ? kButtonTexts[static_cast<std::size_t>(ButtonId::kHide)] : kMinimiseText;
  NameControl(*button(ButtonId::kHide), QCoreApplication::translate("CCQuarnelDlg", text.name),
              QCoreApplication::translate("CCQuarnelDlg", text.description));
}

QWidget& CCQuarnelDlg::frame() {
  if (host_ != nullptr) return *host_;
  return *this;
}

QWidget* CCQuarnelDlg::page(Page which) const {
  switch (which) {
    case Page::kMonitor: return monitorPage_;
    case Page::kInformation: return infoPage_;
    case Page::kDisplay: return displayPage_;
  }
  return nullptr;
}

void CCQuarnelDlg::ShowPage(Page which) {
  // One repaint for the whole switch, not one per page and button.
  setUpdatesEnabled(false);
  for (Page other : {Page::kMonitor, Page::kInformation, Page::kDisplay}) {
    if (other != which && page(other) != nullptr) page(other)->hide();
  }
  if (page(which) != nullptr) page(which)->show();
  currentPage_ = which;
  button(ButtonId::kInfoPage)->setChecked(which == Page::kInformation);
  button(ButtonId::kMonitorPage)->setChecked(which == Page::kMonitor);
  button(ButtonId::kDisplayPage)->setChecked(which == Page::kDisplay);
  button(ButtonId::kInfoPage)->update();
  button(ButtonId::kMonitorPage)->update();
  button(ButtonId::kDisplayPage)->update();
  setUpdatesEnabled(true);
}

void CCQuarnelDlg::ChangeUnit(TemperatureUnit unit) {
  settings_.temperatureUnit = unit;
  SaveSetting(kKeyTemperature, UnitByte(unit));
  session_->ApplyUnit(unit);
  if (displayPage_ != nullptr) displayPage_->SetTemperatureUnit(unit);
}

void CCQuarnelDlg::ChangeAutoStart(AutoStart autoStart) {
  settings_.autoStart = autoStart;
  SaveSetting(kKeyAutoStart, AutoStartByte(autoStart));
  RegisterAutoStart(autoStart);
}

void CCQuarnelDlg::RegisterAutoStart(AutoStart value) {
  SetAutoStart(value, TrayExecutableBeside(RunningExecutablePath()), AutostartFolder(),
               options_.configDir);
}

void CCQuarnelDlg::Reconnect() {
  session_->Rescan();
  session_->RediscoverSensors();
  monitorPage_->RefreshConnection();
}

void CCQuarnelDlg::TellReconnectResult() {
  if (!std::exchange(reconnectPressed_, false)) return;
  // The connection as the mark beside the button says it: found where, or not found.
  TellResultOnControl(*button(ButtonId::kReconnect), connection_);
}

void CCQuarnelDlg::Reload() {
  FollowSettingsFile(true);
  Reconnect();
}

void CCQuarnelDlg::ProbeNamedPorts() {
  // A display found is told through the session's link-change call.
  session_->RetryNamedPorts();
  if (session_->NamedPortsHeld()) namedPortTimer_.stop();
}

void CCQuarnelDlg::ReadDeviceNotices() {
  session_->ReadNotices();
  monitorPage_->RefreshConnection();
}

void CCQuarnelDlg::FollowSettingsFile(bool force) {
  if (!session_->ReloadSettings(force)) return;
  // The session has handed the changes to the worker; the pages show them. The autostart
  // entry is left as it is: it is the user's file, changed by the popup only.
  settings_ = session_->settings();
  displayPage_->FollowSettings(settings_.temperatureUnit, settings_.tftConfig);
}

void CCQuarnelDlg::SaveSetting(std::string_view key, std::uint8_t value) {
  std::string problem;
  if (!session_->StoreSetting(key, value, settings_, &problem)) ShowSaveProblem(problem);
}

void CCQuarnelDlg::ShowSaveProblem(const std::string& problem) {
  // The mark is short: the file's name and the system's reason; the tooltip has the path.
  QString reason = QString::fromStdString(problem);
  const QString path = QString::fromStdString(settingsPath_.string());
  if (reason.startsWith(path + QStringLiteral(": "))) reason.remove(0, path.size() + 2);
  connectionMark_->SetText(
      QCoreApplication::translate("CCQuarnelDlg", "设置未保存：%1").arg(reason));
  connectionMark_->setToolTip(QString::fromStdString(problem));
  connectionMark_->update();
  saveProblemTimer_.start();
}

void CCQuarnelDlg::ShowConnection(const QString& text) {
  connection_ = text;
  if (!saveProblemTimer_.isActive()) {
    connectionMark_->SetText(text);
    connectionMark_->setToolTip(text);
    connectionMark_->update();
  }
  if (trayIcon_ != nullptr) trayIcon_->setToolTip(TrayToolTip());
  ShowOwnTrayToolTip();
}

QString CCQuarnelDlg::TrayToolTip() const {
  return connection_.isEmpty() ? QStringLiteral("TORVEN KAI")
                               : QStringLiteral("TORVEN KAI\n") + connection_;
}

void CCQuarnelDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < places::kDragStripHeight) {
    // The window manager moves the window where it can (also on Wayland, where a client
    // cannot place itself); elsewhere the window follows the mouse itself.
    // A shrunk window is never on screen itself: its host is what moves.
    QWindow* handle = frame().windowHandle();
    if (handle != nullptr && handle->startSystemMove()) return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - frame().frameGeometry().topLeft();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CCQuarnelDlg::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    frame().move(event->globalPosition().toPoint() - dragOffset_);
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void CCQuarnelDlg::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void CCQuarnelDlg::closeEvent(QCloseEvent* event) {
  event->accept();
  // Closing ends the program even while the tray icon stays.
  QCoreApplication::quit();
}

}  // namespace quarnel
