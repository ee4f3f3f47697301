// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one top-level window: borderless, 1049 x 600, shaped from its background,
// with four title buttons, three page buttons and the three pages. It owns the system
// information, the settings and the pages; it spends most of its life hidden in the tray.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "monitor/sensor_source.h"
#include "monitor/streaming_session.h"
#include "settings/app_settings.h"
#include "ui/controls/skinned_page.h"
#include "ui/layout/window_layout.h"
#include "ui/pages/hd_mon_dlg.h"

class QMenu;
class QScreen;
class QWindow;

namespace quarnel {

class CButtonEx;
class CStaticEx;
class CHDInfoDlg;
class CTftDlg;
class ScaledWindowHost;
class StatusNotifierItem;

struct MainWindowOptions {
  // --config-dir; empty for $XDG_CONFIG_HOME/quarnel.
  std::filesystem::path configDir;
  // Ending in '/'; empty for the skin folder beside the executable or the installed one.
  QString skinFolder;
  bool loadSdk = true;
  bool collectInventory = true;
  // Nothing: ask the desktop whether it hosts a tray, at start and then every
  // trayWatchInterval for the whole session, since a panel may bring its tray up late.
  std::optional<bool> trayAvailable;
  // How the desktop is asked; QSystemTrayIcon::isSystemTrayAvailable when empty (tests
  // script a tray that comes and goes).
  std::function<bool()> askForTray;
  std::chrono::milliseconds trayWatchInterval{2000};
  // The program's own StatusNotifierItem in place of Qt's tray icon, registered with every
  // StatusNotifierWatcher that appears on the session bus. Nothing: only on Wayland when
  // Qt found no D-Bus tray at start (Qt never looks again; X11 keeps Qt's XEmbed icon).
  std::optional<bool> ownTrayItem;
  bool watchDevices = true;
  // False for a window that is only rendered: never shown, no tray icon, no device
  // watching, and the settings file is read but never created.
  bool interactive = true;
  // Below 1 the window is shown shrunk as a whole by this factor, for a screen smaller than
  // it (see FitScale); decided again whenever a screen's size or scale changes or the window
  // moves to another screen.
  double scale = 1.0;
  // How the first start's notice reaches the desktop: the tray icon's message when empty
  // (tests record it).
  std::function<void(const QString& title, const QString& text)> notify;
  MonitorPageOptions monitor;
  // A scripted sensor source in place of the system information (tests).
  SensorSource* sensors = nullptr;
};

class CCQuarnelDlg : public SkinnedPage<> {
 public:
  static constexpr int kWidth = places::kMainWindow.width();
  static constexpr int kHeight = places::kMainWindow.height();
  // After the desktop asked to save for a logout, streaming resumes this much later if the
  // program is still running (the logout was cancelled).
  static constexpr std::chrono::seconds kCancelledLogoutResume{30};

  enum class Page { kMonitor = 0, kInformation = 1, kDisplay = 2 };
  enum class ButtonId {
    kReconnect,
    kSettings,
    kHide,
    kClose,
    kMonitorPage,
    kInfoPage,
    kDisplayPage
  };

  explicit CCQuarnelDlg(MainWindowOptions options = {});
  // The monitor page (and so the worker) goes first, then the other pages, then the system
  // information, which closes the sensor library.
  ~CCQuarnelDlg() override;

  void ShowPage(Page page);
  Page CurrentPage() const { return currentPage_; }

  // The settings popup's choices: each is stored, then applied (the unit to the worker and
  // the display page, autostart to the desktop entry).
  void ChangeUnit(TemperatureUnit unit);
  void ChangeAutoStart(AutoStart autoStart);

  // The reconnect button: the serial ports are scanned again, and the sensors looked for
  // again (a chip re-created where no udev tells of it, as in a container).
  void Reconnect();
  // SIGHUP, as quarneld answers it: the settings read again, then Reconnect.
  void Reload();

  // Tray and activation.
  void HideToTray();
  void RemoveTrayIcon();
  void RestoreWindow();
  // A second start asked this instance to come forward.
  void Activate();
  void OnTrayActivated(QSystemTrayIcon::ActivationReason reason);
  bool TrayIconShown() const;
  // One look at whether a tray exists now: an icon for a tray that came, the window back
  // for one that went.
  void CheckForTray();

  // The settings button's popup, and where it hangs: 82 x 101 below the button's lower-left
  // corner, in screen coordinates.
  void OpenSettingsPopup();
  QRect SettingsPopupRect() const;

  // The display's connection as the mark beside reconnect and the tray tooltip say it.
  QString ConnectionText() const { return connection_; }
  CStaticEx* connectionMark() const { return connectionMark_; }

  CButtonEx* button(ButtonId id) const { return buttons_.at(static_cast<std::size_t>(id)); }
  CHDMonDlg* monitorPage() const { return monitorPage_; }
  CHDInfoDlg* infoPage() const { return infoPage_; }
  CTftDlg* displayPage() const { return displayPage_; }
  QWidget* page(Page which) const;
  const AppSettings& settings() const { return settings_; }
  const std::filesystem::path& settingsPath() const { return settingsPath_; }
  const QString& skinFolder() const { return skinFolder_; }
  const QRegion& shape() const { return shape_; }
  QSystemTrayIcon* trayIcon() const { return trayIcon_; }
  // The own StatusNotifierItem, or null where Qt's tray icon serves (Linux).
  StatusNotifierItem* ownTrayItem() const;

  // The scale at which the window fits `screen` less its panels (see WindowFitScale), taken
  // at its true logical size (see LogicalScreenArea).
  static double FitScale(const QScreen* screen);
  // Fits the window again to the screen it is on: shrunk in a host when it does not fit,
  // itself when it does. Shown or hidden, it stays so.
  void Refit();
  double scale() const { return scale_; }

  // A frame, as every program's main window is to assistive technology.
  QAccessible::Role ContainerRole() const override { return QAccessible::Window; }

  // The top-level window the desktop sees: the scaled host when the window is shown shrunk,
  // otherwise the window itself. Showing, hiding, moving and activating go through it.
  QWidget& frame();
  // The shrunk host, or null.
  ScaledWindowHost* host() const { return host_.get(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetUpButtons();
  StreamingSessionOptions SessionOptions();
  void ReadDeviceNotices();
  void ProbeNamedPorts();
  void CreateTrayIcon();
  // The hide button's name and description for the tray there is, or is not.
  void NameHideButton();
  // Show and Quit, for Qt's tray icon and the own item alike.
  QMenu* TrayMenu();
  // The platform's tray (quarnel_dlg_tray_<platform>): whether a single click restores, and
  // the program's own tray item where the platform has one.
  static bool HostReportsOnlySingleClicks();
  bool UseOwnTrayItem() const;
  void CreateOwnTrayItem();
  bool OwnTrayItemRegistered() const;
  void ShowOwnTrayToolTip();
  // Hands memory the program freed back to the system where the allocator keeps it.
  void ReturnFreedMemory();
  void RegisterAutoStart(AutoStart value);
  void ShowConnection(const QString& text);
  // After a rescan: a reconnect the user asked for is answered on its button.
  void TellReconnectResult();
  // Writes one changed key of `settings_` and, when that fails, says so in the window.
  void SaveSetting(std::string_view key, std::uint8_t value);
  // Setting.ini changed outside the window (quarneld, an editor): the pages follow it.
  // `force`: read the file even when its watch saw no change.
  void FollowSettingsFile(bool force = false);
  void ShowSaveProblem(const std::string& problem);
  // Once, on the first start, when the window went to the tray without being seen.
  void AnnounceTray();
  QString TrayToolTip() const;

  MainWindowOptions options_;
  QRegion shape_;
  QString skinFolder_;
  std::filesystem::path settingsPath_;
  // Loads the settings and the provider, and streams; it outlives the pages.
  std::unique_ptr<StreamingSession> session_;
  AppSettings settings_;
  std::array<CButtonEx*, 7> buttons_{};
  CStaticEx* connectionMark_ = nullptr;
  QString connection_;
  // The reconnect button was pressed and its rescan has not reported yet.
  bool reconnectPressed_ = false;
  CHDMonDlg* monitorPage_ = nullptr;
  CHDInfoDlg* infoPage_ = nullptr;
  CTftDlg* displayPage_ = nullptr;
  Page currentPage_ = Page::kMonitor;

  bool firstStart_ = false;
  bool trayAvailable_ = false;
  // The window is up only because there was no tray to hide to.
  bool shownForLackOfTray_ = false;
  // Minimised by the hide button for lack of a tray. Wayland never tells a program that its
  // window is minimised, and whether the window is still the active one depends on when the
  // compositor's focus change arrives: only this says for sure that it must be mapped anew.
  bool minimisedForLackOfTray_ = false;
  QTimer trayWatch_;
  bool singleClickActivates_ = false;
  QSystemTrayIcon* trayIcon_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  // The StatusNotifierItem, held as what every platform knows it as.
  std::unique_ptr<QObject> ownItem_;

  // Watches on the session's sources of events (see WatchWaitHandle).
  QObject* noticeNotifier_ = nullptr;
  QObject* sensorDeviceNotifier_ = nullptr;
  QObject* settingsNotifier_ = nullptr;
  // logind: sleep and wake, a locked session.
  QObject* logindNotifier_ = nullptr;
  QTimer namedPortTimer_;
  // A failed save shows in place of the connection text for a while, then the text returns.
  QTimer saveProblemTimer_;

  void SetScale(double scale);
  // Follows the screen of the window the desktop sees now (see frame()).
  void WatchScreen();

  std::unique_ptr<ScaledWindowHost> host_;
  double scale_ = 1.0;
  QPointer<QWindow> watchedWindow_;
  QMetaObject::Connection screenWatch_;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace quarnel
