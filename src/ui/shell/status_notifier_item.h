// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own tray icon as a StatusNotifierItem on the session bus, for Wayland
// desktops whose tray comes after the program: Qt decides once per process whether a
// D-Bus tray exists, so a panel or an extension started later would never get Qt's icon.
// This item watches for org.kde.StatusNotifierWatcher and registers with every watcher
// that appears, for as long as the program runs. Everything a host reads (its menu too) is
// in place before the item registers: GNOME's AppIndicator extension gives up on an item
// without a menu.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QImage>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QDBusServiceWatcher;
class QMenu;

namespace quarnel {

class DBusMenu;

class StatusNotifierItem : public QDBusVirtualObject {
 public:
  // Registers the item's service and objects on `bus`; nothing is shown until a watcher
  // takes it. `onActivate` runs on a click (Activate or SecondaryActivate), on the thread
  // that owns this object; `menu`'s actions are the item's menu.
  StatusNotifierItem(const QDBusConnection& bus, const QString& title, const QImage& icon,
                     std::function<void()> onActivate, QMenu* menu = nullptr);
  ~StatusNotifierItem() override;

  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // The bus name under which the item is known ("org.kde.StatusNotifierItem-PID-N").
  const QString& serviceName() const { return service_; }
  // A watcher exists, accepted the item and lists it; false again when the watcher goes
  // or drops the item (a host that found it unusable).
  bool registered() const { return registered_; }
  // Told whenever registered() changes.
  std::function<void(bool)> onRegisteredChanged;

  void setToolTip(const QString& text);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  void RegisterWithWatcher();
  // Reads the watcher's list of items and whether this item is on it.
  void CheckListed();
  void SetRegistered(bool registered);
  QVariant Property(const QString& name) const;

  QDBusConnection bus_;
  QString service_;
  QString title_;
  QString toolTip_;
  QImage icon_;
  std::function<void()> onActivate_;
  QDBusServiceWatcher* watcher_ = nullptr;
  std::unique_ptr<DBusMenu> menu_;
  // Started by every item the watcher announces or drops: then the list is read again.
  QTimer listChanged_;
  bool registerCalled_ = false;
  bool registered_ = false;
};

}  // namespace quarnel
