#include "ui/shell/quarnel_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QWindow>
#include <cstdio>
#include <utility>

#include "backgrounds.h"
#include "device/sensor_device_monitor.h"
#include "device/usb_notice_monitor.h"
#include "hardware/sensor_settings.h"
#include "settings/autostart.h"
#include "settings/config_location.h"
#include "settings/settings_store.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/skin.h"
#include "ui/controls/skin_font.h"
#include "ui/controls/static_ex.h"
#include "ui/pages/hd_info_dlg.h"
#include "ui/pages/tft_dlg.h"
#include "ui/shell/scaled_window.h"

namespace quarnel {
namespace {

constexpr int kBackgroundId = 333;

// Indexed by ButtonId: the four title buttons, then the three page buttons.
constexpr std::array<const char*, 7> kButtonNames{"ReCom",  "Set",     "Min", "Close",
                                                  "HD_Mon", "HD_Info", "Tft"};

QPoint ButtonPlace(std::size_t index) {
  const std::size_t titles = places::kTitleButtons.size();
  return index < titles ? places::kTitleButtons[index] : places::kPageButtons[index - titles];
}

}  // namespace

CCQuarnelDlg::CCQuarnelDlg(MainWindowOptions options)
    : SkinnedPage(nullptr, kBackgroundId, Qt::Window | Qt::FramelessWindowHint),
      options_(std::move(options)) {
  setWindowTitle(QStringLiteral("TORVEN KAI"));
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
  if (options_.loadSdk) {
    systemInfo_.SetProviderSettings(ReadSensorSettings(settingsPath_));
    systemInfo_.LoadInstalledSdk();
  }
  if (options_.interactive && options_.watchDevices) WatchDevices();
  if (options_.collectInventory) systemInfo_.CollectInventory();

  SetUpButtons();

  if (options_.interactive) {
    const LoadResult loaded =
        LoadSettings(ini_, settingsPath_, [this](std::uint8_t value) { RegisterAutoStart(value); });
    if (!loaded.problem.empty()) std::fprintf(stderr, "quarnel: %s\n", loaded.problem.c_str());
    settings_ = loaded.settings;
    // A file first written by quarneld says autostart is on but never made the entry.
    if (settings_.autoStart == 1 && !AutostartEntryExists()) RegisterAutoStart(1);
  } else {
    // Rendering reads the user's settings but never creates a file or an autostart entry.
    std::error_code error;
    settings_ = std::filesystem::exists(settingsPath_, error)
                    ? LoadSettings(ini_, settingsPath_).settings
                    : kDefaultSettings;
  }

  monitorPage_ = new CHDMonDlg(this, options_.monitor);
  SensorSource* sensors = options_.sensors != nullptr ? options_.sensors : &systemSensors_;
  monitorPage_->engine().link().SetProbeAllPorts(settings_.probeAllPorts);
  monitorPage_->InitMonitor(sensors, skinFolder_);
  monitorPage_->ApplyDisplaySettings(settings_.temperatureUnit, settings_.tftConfig);
  monitorPage_->SetUnit(settings_.temperatureUnit);
  monitorPage_->setGeometry(places::kPage);
  monitorPage_->onConnection = [this](const QString& text) { ShowConnection(text); };
  monitorPage_->RefreshConnection();
  monitorPage_->show();

  infoPage_ = new CHDInfoDlg(this);
  infoPage_->SetSystemInfo(&systemInfo_);
  infoPage_->setGeometry(places::kPage);
  infoPage_->hide();

  // The monitor page goes first when the window is destroyed; a guarded pointer keeps a
  // late push from reaching it.
  QPointer<CHDMonDlg> monitor = monitorPage_;
  displayPage_ = new CTftDlg(this, [monitor](std::uint8_t unit, TftConfig config) {
    if (monitor != nullptr) monitor->ApplyDisplaySettings(unit, config);
  });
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

  if (!options_.interactive) return;
  if (options_.scale < 1.0)
    host_ = std::make_unique<ScaledWindowHost>(*this, options_.scale, shape_);
  if (!options_.monitor.extraPorts.empty()) {
    // Named ports (a simulator, a port sysfs does not list) may appear after start-up.
    connect(&namedPortTimer_, &QTimer::timeout, this, [this] { ProbeNamedPorts(); });
    namedPortTimer_.start(5000);
  }
  if (options_.trayAvailable) {
    trayAvailable_ = *options_.trayAvailable;
  } else {
    if (!options_.askForTray)
      options_.askForTray = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    trayAvailable_ = options_.askForTray();
    connect(&trayWatch_, &QTimer::timeout, this, [this] { CheckForTray(); });
    trayWatch_.start(options_.trayWatchInterval);
  }
  if (trayAvailable_) {
    HideToTray();
  } else {
    // Nothing could bring a window back from a tray that does not exist.
    RestoreWindow();
    shownForLackOfTray_ = true;
  }
}

CCQuarnelDlg::~CCQuarnelDlg() {
  // The host hands the window back before anything of it goes.
  host_.reset();
  namedPortTimer_.stop();
  trayWatch_.stop();
  delete noticeNotifier_;
  noticeNotifier_ = nullptr;
  delete monitorPage_;
  monitorPage_ = nullptr;
  delete infoPage_;
  infoPage_ = nullptr;
  delete displayPage_;
  displayPage_ = nullptr;
}

void CCQuarnelDlg::SetUpButtons() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i] = new CButtonEx(this);
  connectionMark_ = new CStaticEx(this);
  connectionMark_->SetBrush(QBrush(QColor(160, 169, 189)));
  connectionMark_->SetFont(QString::fromUtf16(kSkinFontFamily), 9.0);
  connectionMark_->setGeometry(places::kConnectionMark);
  connectionMark_->layoutWidth = places::kConnectionMark.width();
  connectionMark_->layoutHeight = places::kConnectionMark.height();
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
  button(ButtonId::kMonitorPage)->heldDown = true;
  button(ButtonId::kMonitorPage)->update();
  load(ButtonId::kMonitorPage);
  load(ButtonId::kInfoPage);
  load(ButtonId::kDisplayPage);

  connect(button(ButtonId::kReconnect), &QAbstractButton::clicked, this, [this] { Reconnect(); });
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
  button(ButtonId::kInfoPage)->heldDown = which == Page::kInformation;
  button(ButtonId::kMonitorPage)->heldDown = which == Page::kMonitor;
  button(ButtonId::kDisplayPage)->heldDown = which == Page::kDisplay;
  button(ButtonId::kInfoPage)->update();
  button(ButtonId::kMonitorPage)->update();
  button(ButtonId::kDisplayPage)->update();
  setUpdatesEnabled(true);
}

void CCQuarnelDlg::ChangeSetting(int which, std::uint8_t value) {
  if (which == 0) {
    settings_.temperatureUnit = value;
    WriteSettingByte(ini_, kKeyTemperature, value);
    if (monitorPage_ != nullptr) monitorPage_->SetUnit(value);
    if (displayPage_ != nullptr) displayPage_->SetTemperatureUnit(value);
  } else if (which == 1) {
    settings_.autoStart = value;
    WriteSettingByte(ini_, kKeyAutoStart, value);
    RegisterAutoStart(value);
  }
}

void CCQuarnelDlg::RegisterAutoStart(std::uint8_t value) {
  SetAutoStart(value, TrayExecutableBeside(RunningExecutablePath()), AutostartFolder(),
               options_.configDir);
}

void CCQuarnelDlg::Reconnect() {
  if (monitorPage_ == nullptr) return;
  monitorPage_->engine().Rescan();
  monitorPage_->RefreshConnection();
}

void CCQuarnelDlg::ProbeNamedPorts() {
  if (monitorPage_ == nullptr) return;
  monitorPage_->engine().ProbeNamedPorts();
  monitorPage_->RefreshConnection();
}

void CCQuarnelDlg::ShowConnection(const QString& text) {
  connection_ = text;
  connectionMark_->SetText(text);
  connectionMark_->update();
  if (trayIcon_ != nullptr) trayIcon_->setToolTip(TrayToolTip());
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
