// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/status_notifier_item.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QtEndian>
#include <atomic>
#include <utility>

#include "ui/shell/dbus_menu.h"

namespace quarnel {
namespace {

// The watcher's bus name is also its interface name, in calls, Get arguments and signal matches.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
// The one path the virtual object serves; NewToolTip is emitted from it.
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// One picture of the icon: width, height and ARGB32 pixels in network byte order.
struct SniPixmap {
  int width = 0;
  int height = 0;
  // Holds width x height x 4 bytes, as Pictures fills it.
  QByteArray pixels;
};
using SniPixmaps = QList<SniPixmap>;

// Icon name, pictures, title, text.
struct SniToolTip {
  QString iconName;
  SniPixmaps pixmaps;
  QString title;
  QString text;
};

}  // namespace
}  // namespace quarnel

// Must stand at global scope, hence the namespaces are closed around it. QVariant::fromValue and
// qDBusRegisterMetaType need these declarations.
Q_DECLARE_METATYPE(quarnel::SniPixmap)
Q_DECLARE_METATYPE(quarnel::SniToolTip)

namespace quarnel {
namespace {

// Marshals as the struct (iiay). The field order is the wire order and must match the introspected
// IconPixmap type.
QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap) {
  out.beginStructure();
  out << pixmap.width << pixmap.height << pixmap.pixels;
  out.endStructure();
  return out;
}

// qDBusRegisterMetaType needs both directions, so reading mirrors writing field for field.
const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap) {
  in.beginStructure();
  in >> pixmap.width >> pixmap.height >> pixmap.pixels;
  in.endStructure();
  return in;
}

// Gives (sa(iiay)ss), the ToolTip type in the introspection: icon name, pictures, title, text.
QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip) {
  out.beginStructure();
  out << tip.iconName << tip.pixmaps << tip.title << tip.text;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip) {
  in.beginStructure();
  in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
  in.endStructure();
  return in;
}

// Produces up to three sizes, keeping the aspect ratio: a 128x64 icon gives 22x11, 32x16 and
// 64x32. A null icon gives an empty list.
SniPixmaps Pictures(const QImage& icon) {
  SniPixmaps pictures;
  if (icon.isNull()) return pictures;
  for (int side : {22, 32, 64}) {
    const QImage scaled = icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    SniPixmap picture{scaled.width(), scaled.height(), {}};
    picture.pixels.resize(static_cast<qsizetype>(scaled.width()) * scaled.height() * 4);
    auto* out = reinterpret_cast<quint32*>(picture.pixels.data());
    for (int y = 0; y < scaled.height(); ++y) {
      const auto* line = reinterpret_cast<const quint32*>(scaled.constScanLine(y));
      // An ARGB32 pixel is a host-order quint32. Big-endian storage puts alpha in the first byte.
      for (int x = 0; x < scaled.width(); ++x) *out++ = qToBigEndian(line[x]);
    }
    pictures.append(picture);
  }
  return pictures;
}

// Example: process 4242 names its first item org.kde.StatusNotifierItem-4242-1 and its second -2.
// The atomic counter keeps items made on different threads apart.
QString ServiceName() {
  // Several items of one process each need a name of their own.
  static std::atomic<int> count{0};
  return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(getpid()).arg(++count);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(const QDBusConnection& bus, const QString& title,
                                       const QImage& icon, std::function<void()> onActivate,
                                       QMenu* menu)
    : bus_(bus),
      service_(ServiceName()),
      title_(title),
      icon_(icon),
      onActivate_(std::move(onActivate)) {
  // Done before the bus can ask for IconPixmap or ToolTip, whose values are these types.
  qDBusRegisterMetaType<SniPixmap>();
  qDBusRegisterMetaType<SniPixmaps>();
  qDBusRegisterMetaType<SniToolTip>();
  // Without a connection nothing is set up. The item then never registers, and the destructor
  // skips its teardown too.
  if (!bus_.isConnected()) return;
  // The menu first: a host reads the item's Menu as soon as the item is on the bus.
  if (menu != nullptr) menu_ = std::make_unique<DBusMenu>(bus_, kMenuPath, menu);
  // SingleNode: only kItemPath itself is answered, not paths below it.
  bus_.registerVirtualObject(kItemPath, this, QDBusConnection::SingleNode);
  // The name is requested only once the object answers at kItemPath.
  bus_.registerService(service_);

  // Hosts drop items they cannot use (GNOME's extension a few seconds after taking one),
  // and announce every item they take or drop: each announcement is a reason to look at
  // the list again. QtDBus hands the signal to a slot without arguments, the timer's.
  listChanged_.setSingleShot(true);
  // A single-shot timer at interval 0 folds several announcements within one event-loop turn into
  // one reading of the list.
  listChanged_.setInterval(0);
  connect(&listChanged_, &QTimer::timeout, this, [this] {
    // Until the watcher has accepted the item, the list is not read; RegisterWithWatcher's reply
    // handler does the first reading.
    if (registerCalled_) CheckListed();
  });
  for (const char* signal : {"StatusNotifierItemRegistered", "StatusNotifierItemUnregistered"}) {
    bus_.connect(kWatcherService, kWatcherPath, kWatcherService, QLatin1String(signal),
                 &listChanged_, SLOT(start()));
  }

  // Owned by this object. Reports the watcher appearing or leaving for the item's whole life.
  watcher_ = new QDBusServiceWatcher(
      kWatcherService, bus_,
      QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
      this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this,
          [this] { RegisterWithWatcher(); });
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    // With registerCalled_ cleared, list replies still in flight and later announcements count as
    // not listed until a new watcher accepts the item.
    registerCalled_ = false;
    SetRegistered(false);
  });
  // A watcher already present when the item is built is asked directly here.
  if (bus_.interface() != nullptr && bus_.interface()->isServiceRegistered(kWatcherService)) {
    RegisterWithWatcher();
  }
}

StatusNotifierItem::~StatusNotifierItem() {
  if (!bus_.isConnected()) return;
  // The name is released first and the object second; the menu is reset after the item object that
  // points to its path is gone.
  bus_.unregisterService(service_);
  bus_.unregisterObject(kItemPath);
  menu_.reset();
}

void StatusNotifierItem::RegisterWithWatcher() {
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                     QStringLiteral("RegisterStatusNotifierItem"));
  // The watcher is given the service name, not the object path.
  call << service_;
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // Acceptance alone does not set registered(); the watcher's list, read in CheckListed,
    // decides.
    registerCalled_ = !w->isError();
    // A refusal leaves the item out of every tray: whatever waits for the tray keeps waiting.
    if (!registerCalled_) {
      SetRegistered(false);
      return;
    }
    CheckListed();
  });
}

void StatusNotifierItem::CheckListed() {
  QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                    kPropertiesInterface, QStringLiteral("Get"));
  // Properties.Get takes the interface, then the property name.
  get << kWatcherService << QStringLiteral("RegisteredStatusNotifierItems");
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // A reply that lands after the watcher left, with registerCalled_ cleared, counts as not
    // listed.
    if (w->isError() || !registerCalled_) {
      SetRegistered(false);
      return;
    }
    const QDBusMessage reply = w->reply();
    // A reply without arguments yields an empty list, so the item is not listed.
    const QStringList items =
        reply.arguments().value(0).value<QDBusVariant>().variant().toStringList();
    // Hosts list an item by the name it gave, or by its connection's own name, each
    // followed by the object's path ("/path" or "@/path") or not.
    const QString own = bus_.baseService();
    bool listed = false;
    for (const QString& item : items) {
      // Example: ":1.42/StatusNotifierItem" gives ":1.42".
      // "org.kde.StatusNotifierItem-4242-1@/StatusNotifierItem" gives the service name.
      const QString name = item.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('@'), 0, 0);
      listed = listed || name == service_ || name == own;
    }
    SetRegistered(listed);
  });
}

void StatusNotifierItem::SetRegistered(bool registered) {
  // The callback fires only on a change, so repeated checks with the same outcome stay silent.
  if (registered == registered_) return;
  registered_ = registered;
  if (onRegisteredChanged) onRegisteredChanged(registered);
}

void StatusNotifierItem::setToolTip(const QString& text) {
  if (text == toolTip_) return;
  toolTip_ = text;
  if (bus_.isConnected()) {
    // The signal carries no text. A host reads ToolTip again, which Property builds from toolTip_.
    bus_.send(QDBusMessage::createSignal(kItemPath, kItemInterface, QStringLiteral("NewToolTip")));
  }
}

// An unknown name gives an invalid QVariant, which handleMessage turns into InvalidArgs.
QVariant StatusNotifierItem::Property(const QString& name) const {
  if (name == QLatin1String("Category")) return QStringLiteral("ApplicationStatus");
  if (name == QLatin1String("Id")) return QStringLiteral("quarnel");
  if (name == QLatin1String("Title")) return title_;
  if (name == QLatin1String("Status")) return QStringLiteral("Active");
  if (name == QLatin1String("WindowId")) return 0;
  // Empty, so hosts take the pictures from IconPixmap.
  if (name == QLatin1String("IconName")) return QString();
  // Built afresh from icon_ on every read.
  if (name == QLatin1String("IconPixmap")) return QVariant::fromValue(Pictures(icon_));
  if (name == QLatin1String("ToolTip")) {
    // The tooltip carries no icon of its own. Its title is the item's title and its text is the
    // last setToolTip text.
    return QVariant::fromValue(SniToolTip{QString(), {}, title_, toolTip_});
  }
  // A click shows the window; the menu is for the other button.
  if (name == QLatin1String("ItemIsMenu")) return false;
  if (name == QLatin1String("Menu")) {
    // With no menu, the path names an object that nothing here registers.
    return QVariant::fromValue(
        QDBusObjectPath(menu_ != nullptr ? menu_->path() : QStringLiteral("/NO_DBUSMENU")));
  }
  return {};
}

// Returns false for anything it does not handle, leaving the answer to QtDBus. Each true return
// sends a reply or an error first.
bool StatusNotifierItem::handleMessage(const QDBusMessage& message,
                                       const QDBusConnection& connection) {
  const QString member = message.member();
  if (message.interface() == kItemInterface) {
    // Both clicks run the same callback; the x and y arguments are not read.
    if (member == QLatin1String("Activate") || member == QLatin1String("SecondaryActivate")) {
      if (onActivate_) onActivate_();
    } else if (member != QLatin1String("ContextMenu") && member != QLatin1String("Scroll")) {
      return false;
    }
    connection.send(message.createReply());
    return true;
  }
  if (message.interface() != kPropertiesInterface) return false;
  const QList<QVariant> args = message.arguments();
  // The interface argument is not checked; only the property name at index 1 is.
  if (member == QLatin1String("Get") && args.size() == 2) {
    const QVariant value = Property(args.at(1).toString());
    if (!value.isValid()) {
      connection.send(
          message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
      return true;
    }
    // Wrapped in QDBusVariant so the reply's value has the variant type Get returns.
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
    return true;
  }
  // The interface argument is ignored. The names listed must match Property and the introspection.
  if (member == QLatin1String("GetAll")) {
    QVariantMap all;
    for (const char* name : {"Category", "Id", "Title", "Status", "WindowId", "IconName",
                             "IconPixmap", "ToolTip", "ItemIsMenu", "Menu"}) {
      all.insert(QLatin1String(name), Property(QLatin1String(name)));
    }
    connection.send(message.createReply(QVariant::fromValue(all)));
    return true;
  }
  // Set, or a Get with the wrong argument count, ends here.
  connection.send(
      message.createErrorReply(QDBusError::NotSupported, QStringLiteral("read-only properties")));
  return true;
}

// The path is ignored since only kItemPath is served. This text must agree with Property and
// handleMessage.
QString StatusNotifierItem::introspect(const QString&) const {
  return QStringLiteral(
      "<interface name=\"org.kde.StatusNotifierItem\">"
      "<property name=\"Category\" type=\"s\" access=\"read\"/>"
      "<property name=\"Id\" type=\"s\" access=\"read\"/>"
      "<property name=\"Title\" type=\"s\" access=\"read\"/>"
      "<property name=\"Status\" type=\"s\" access=\"read\"/>"
      "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
      "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
      "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
      "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
      "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
      "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
      "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
      "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
      "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
      "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
      "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewToolTip\"/>"
      "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
      "</interface>");
}

}  // namespace quarnel
