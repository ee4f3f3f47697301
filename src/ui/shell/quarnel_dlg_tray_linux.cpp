// SPDX-License-Identifier: GPL-3.0-or-later
// The tray on Linux desktops: how the host reports clicks, and the program's own
// StatusNotifierItem where Qt's icon would never appear.
#include <malloc.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include "backgrounds.h"
#include "ui/shell/quarnel_dlg.h"
#include "ui/shell/status_notifier_item.h"

namespace quarnel {
namespace {

bool PlatformIsWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

// StatusNotifierItem hosts report an activation as a single Trigger and never a
// double-click; the XEmbed tray reports both, and there only the double-click restores.
bool CCQuarnelDlg::HostReportsOnlySingleClicks() {
  if (PlatformIsWayland()) return true;
  // Without a session bus there is no StatusNotifierItem host, and asking would make the
  // bus library try to launch one.
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
      (runtime.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(runtime) + "/bus"))) {
    return false;
  }
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

bool CCQuarnelDlg::UseOwnTrayItem() const {
  if (options_.ownTrayItem) return *options_.ownTrayItem;
  return PlatformIsWayland() && !QSystemTrayIcon::isSystemTrayAvailable() &&
         QDBusConnection::sessionBus().isConnected();
}

void CCQuarnelDlg::CreateOwnTrayItem() {
  if (ownItem_ != nullptr) return;
  singleClickActivates_ = true;
  auto item = std::make_unique<StatusNotifierItem>(
      QDBusConnection::sessionBus(), windowTitle(), QImage(ProgramIconPath(false)),
      [this] { OnTrayActivated(QSystemTrayIcon::Trigger); }, TrayMenu());
  item->setToolTip(connection_);
  item->onRegisteredChanged = [this](bool) { CheckForTray(); };
  ownItem_ = std::move(item);
}

StatusNotifierItem* CCQuarnelDlg::ownTrayItem() const {
  return static_cast<StatusNotifierItem*>(ownItem_.get());
}

bool CCQuarnelDlg::OwnTrayItemRegistered() const {
  return ownItem_ != nullptr && ownTrayItem()->registered();
}

void CCQuarnelDlg::ShowOwnTrayToolTip() {
  if (ownItem_ != nullptr) ownTrayItem()->setToolTip(connection_);
}

// glibc keeps freed heap pages for later allocations; a window that goes to the tray has
// just freed its paintings' memory, which the program will not need for hours.
void CCQuarnelDlg::ReturnFreedMemory() { malloc_trim(0); }

}  // namespace quarnel
