// SPDX-License-Identifier: GPL-3.0-or-later
// The main window towards the desktop: the tray icon, coming back, and activation by a
// second start. What differs between the desktops' trays is in quarnel_dlg_tray_<platform>.
#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <utility>

#include "backgrounds.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/skin_image.h"
#include "ui/shell/quarnel_dlg.h"
#include "ui/shell/scaled_window.h"
#include "ui/shell/screen_size.h"
#include "ui/shell/window_fit.h"
#include "ui/shell/window_place.h"

namespace quarnel {
namespace {

bool PlatformIsWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

void CCQuarnelDlg::CreateTrayIcon() {
  if (UseOwnTrayItem()) {
    CreateOwnTrayItem();
    return;
  }
  if (trayIcon_ != nullptr) return;
  singleClickActivates_ = HostReportsOnlySingleClicks();
  trayIcon_ = new QSystemTrayIcon(QIcon(ProgramIconPath(false)), this);
  trayIcon_->setToolTip(TrayToolTip());
  trayIcon_->setContextMenu(TrayMenu());
  connect(trayIcon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { OnTrayActivated(reason); });
}

QMenu* CCQuarnelDlg::TrayMenu() {
  if (trayMenu_ != nullptr) return trayMenu_;
  // The other button's menu, and all there is on hosts that only open menus.
  trayMenu_ = new QMenu(this);
  connect(trayMenu_->addAction(QCoreApplication::translate("CCQuarnelDlg", "显示")),
          &QAction::triggered, this, [this] { Activate(); });
  connect(trayMenu_->addAction(QCoreApplication::translate("CCQuarnelDlg", "退出")),
          &QAction::triggered, this, [this] { close(); });
  return trayMenu_;
}

void CCQuarnelDlg::HideToTray() {
  if (!trayAvailable_) {
    frame().showMinimized();
    minimisedForLackOfTray_ = true;
    return;
  }
  CreateTrayIcon();
  if (trayIcon_ != nullptr) trayIcon_->show();
  frame().hide();
  // Hidden in the tray for hours: the window system's window and the buffers painted for
  // it go back, and showing the window creates them anew.
  if (host_ != nullptr) {
    host_->ReleaseWindow();
  } else {
    destroy();
  }
  // So do the pictures drawn for the screen's density (four times the pixels at 200 %).
  // The skinned button has no meta-object of its own, so Qt's cast would take every button
  // for one.
  for (QAbstractButton* child : findChildren<QAbstractButton*>()) {
    if (auto* button = dynamic_cast<CButtonEx*>(child)) button->DiscardRenderings();
  }
  SkinImage::ReleaseDenseDrawings();
  ReturnFreedMemory();
}

void CCQuarnelDlg::AnnounceTray() {
  // A new user sees nothing but a tray icon: say where the program went, how to get it
  // back, and that it will start with the session from now on.
  // The program named as its window is.
  const QString title =
      QCoreApplication::translate("CCQuarnelDlg", "%1 在托盘中运行").arg(windowTitle());
  QString text = singleClickActivates_
                     ? QCoreApplication::translate("CCQuarnelDlg", "单击托盘图标打开窗口。")
                     : QCoreApplication::translate("CCQuarnelDlg", "双击托盘图标打开窗口。");
  if (settings_.autoStart == AutoStart::kOn) {
    text += QLatin1Char('\n') +
            QCoreApplication::translate(
                "CCQuarnelDlg", "登录时会自动启动；可在窗口的设置（齿轮按钮）中关闭“开机自启”。");
  }
  if (options_.notify) {
    options_.notify(title, text);
  } else if (trayIcon_ != nullptr) {
    // The tray takes the icon in a moment after it is shown; a message placed by the icon
    // before that would point at nothing.
    QTimer::singleShot(std::chrono::seconds(2), trayIcon_, [icon = trayIcon_, title, text] {
      icon->showMessage(title, text, QIcon(ProgramIconPath(false)), 15000);
    });
  }
}

void CCQuarnelDlg::CheckForTray() {
  if (!options_.askForTray) return;
  const bool available = options_.askForTray();
  if (available == trayAvailable_) return;
  trayAvailable_ = available;
  NameHideButton();
  if (available) {
    // Started with the session before the panel's tray existed: go where the user expects.
    CreateTrayIcon();
    if (trayIcon_ != nullptr) trayIcon_->show();
    if (shownForLackOfTray_ && frame().isVisible()) HideToTray();
    shownForLackOfTray_ = false;
    return;
  }
  // The tray went (the panel crashed or was replaced): a hidden window would be lost.
  if (!frame().isVisible() || frame().isMinimized()) {
    RestoreWindow();
    shownForLackOfTray_ = true;
  }
}

void CCQuarnelDlg::RemoveTrayIcon() {
  if (trayIcon_ != nullptr) trayIcon_->hide();
}

bool CCQuarnelDlg::TrayIconShown() const {
  if (ownItem_ != nullptr) return OwnTrayItemRegistered();
  return trayIcon_ != nullptr && trayIcon_->isVisible();
}

void CCQuarnelDlg::RestoreWindow() {
  // Centred anew each time on the screen it is on; where the compositor places windows
  // itself the move is a hint.
  QWidget& window = frame();
  // Coming back, the focus starts on the window itself, whatever had it before: a key
  // pressed now must not press the button (hide, say) that was used last.
  if (!window.isVisible() || window.isMinimized()) setFocus(Qt::OtherFocusReason);
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const ScreenArea area = LogicalScreenArea(*screen);
    window.move(WindowPlace(area.geometry,
                            UsableArea(area.geometry, area.available, !PlatformIsWayland()),
                            window.size()));
  }
  // Wayland has no request to unminimise, and a compositor never says whether it
  // minimised a window: a window that is up but not in front is mapped anew, which every
  // compositor shows and, given the activation token, puts in front.
  const bool minimised = std::exchange(minimisedForLackOfTray_, false);
  if (window.isVisible() && (minimised || !window.isActiveWindow()) && PlatformIsWayland()) {
    window.hide();
  }
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  WatchScreen();
}

void CCQuarnelDlg::WatchScreen() {
  QWindow* handle = frame().windowHandle();
  if (handle == watchedWindow_) return;
  QObject::disconnect(screenWatch_);
  watchedWindow_ = handle;
  // Moved to another screen (dragged, or its screen unplugged): it may no longer fit there,
  // or fit unshrunk.
  if (handle != nullptr) {
    // Queued: refitting replaces the window whose signal this is.
    const auto refit = [this] { Refit(); };
    screenWatch_ = connect(handle, &QWindow::screenChanged, this, refit, Qt::QueuedConnection);
  }
}

void CCQuarnelDlg::Activate() {
  // Asked for: a tray that appears later does not take the window away again.
  shownForLackOfTray_ = false;
  RestoreWindow();
  frame().raise();
  frame().activateWindow();
}

void CCQuarnelDlg::OnTrayActivated(QSystemTrayIcon::ActivationReason reason) {
  const bool restore = reason == QSystemTrayIcon::DoubleClick ||
                       (reason == QSystemTrayIcon::Trigger && singleClickActivates_);
  if (!restore) return;
  // The icon stays while the program runs, however the window came back.
  Activate();
}

double CCQuarnelDlg::FitScale(const QScreen* screen) {
  if (screen == nullptr) return 1.0;
  const ScreenArea area = LogicalScreenArea(*screen);
  return WindowFitScale(QSize(kWidth, kHeight),
                        UsableArea(area.geometry, area.available, !PlatformIsWayland()).size());
}

void CCQuarnelDlg::Refit() {
  const QScreen* screen = frame().screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  SetScale(FitScale(screen));
}

void CCQuarnelDlg::SetScale(double scale) {
  if (scale == scale_ && (host_ != nullptr) == (scale < 1.0)) return;
  const bool shown = frame().isVisible() && !frame().isMinimized();
  QScreen* screen = frame().screen();
  frame().hide();
  host_.reset();
  scale_ = scale;
  if (scale < 1.0) host_ = std::make_unique<ScaledWindowHost>(*this, scale, shape_);
  // A new top-level window: mapped anew on the screen the old one was on (where the
  // platform lets a program choose), it is placed for its new size.
  if (screen != nullptr) frame().setScreen(screen);
  if (shown) RestoreWindow();
}

}  // namespace quarnel
