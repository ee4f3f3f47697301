// SPDX-License-Identifier: GPL-3.0-or-later
// A QMenu's actions on the session bus as com.canonical.dbusmenu, the menu a
// StatusNotifierItem names for its host (Plasma, GNOME's AppIndicator extension, waybar) to
// draw: Qt's own tray icon exports its menu the same way, which the program's own item
// cannot reach.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;

namespace quarnel {

class DBusMenu : public QDBusVirtualObject {
 public:
  // Serves the top-level actions of `menu` at `path` on `bus` for as long as it lives;
  // a host's click triggers the action on the thread that owns this object.
  DBusMenu(const QDBusConnection& bus, const QString& path, QMenu* menu);
  ~DBusMenu() override;

  DBusMenu(const DBusMenu&) = delete;
  DBusMenu& operator=(const DBusMenu&) = delete;

  const QString& path() const { return path_; }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  QAction* ActionOf(int id) const;
  // Tells hosts that the texts or the entries changed (another language, say).
  void LayoutChanged();

  QDBusConnection bus_;
  QString path_;
  QPointer<QMenu> menu_;
  uint revision_ = 1;
};

}  // namespace quarnel
