// SPDX-License-Identifier: GPL-3.0-or-later
// AT-SPI: Qt's bridge tells a shown or hidden widget as "showing" alone, while its state
// answers "visible" and "showing" together. A reader keeps each state it was told, so an
// object it first asked about while hidden would stay "not visible" after every later show.
// The missing "visible" change goes out here, on the bridge's own connection, from the
// same object paths, so the reader files it with the "showing" Qt sent. A description
// change goes out here too, carrying the new text where Qt's notice carries none.
#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QWidget>
#include <optional>

#include "ui/controls/bridge_notice.h"

namespace quarnel {
namespace {

// An object on the accessibility bus: the connection's unique name and the object's path.
struct AtspiReference {
  QString service;
  QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const AtspiReference& reference) {
  argument.beginStructure();
  argument << reference.service << reference.path;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AtspiReference& reference) {
  argument.beginStructure();
  argument >> reference.service >> reference.path;
  argument.endStructure();
  return argument;
}

}  // namespace
}  // namespace quarnel

Q_DECLARE_METATYPE(quarnel::AtspiReference)

namespace quarnel {
namespace {

// The name Qt's bridge gives its connection to the accessibility bus, and the paths of its
// objects (an object's path ends in its QAccessible::uniqueId).
constexpr char kBridgeConnection[] = "a11y";
constexpr char kObjectPathPrefix[] = "/org/a11y/atspi/accessible/";
constexpr char kRootPath[] = "/org/a11y/atspi/accessible/root";

// The bridge's connection, once the bridge is up and a client listens.
std::optional<QDBusConnection> Bridge() {
  if (!QAccessible::isActive()) return std::nullopt;
  QDBusConnection bus{QString::fromLatin1(kBridgeConnection)};
  if (!bus.isConnected()) return std::nullopt;
  static const bool registered = [] {
    qDBusRegisterMetaType<AtspiReference>();
    return true;
  }();
  (void)registered;
  return bus;
}

// An event of `widget`'s object: its kind (StateChanged, PropertyChange), detail and data.
void SendEvent(const QDBusConnection& bus, QWidget& widget, const QString& kind,
               const QString& detail, int detail1, const QVariant& data) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
  if (face == nullptr) return;
  const QString path =
      QLatin1String(kObjectPathPrefix) + QString::number(QAccessible::uniqueId(face));
  QDBusMessage signal =
      QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), kind);
  const AtspiReference root{bus.baseService(), QDBusObjectPath(QLatin1String(kRootPath))};
  signal << detail << detail1 << 0 << QVariant::fromValue(QDBusVariant(data))
         << QVariant::fromValue(root);
  bus.send(signal);
}

void SendVisible(const QDBusConnection& bus, QWidget& widget, bool visible) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
  if (face == nullptr) return;
  const QString path =
      QLatin1String(kObjectPathPrefix) + QString::number(QAccessible::uniqueId(face));
  const AtspiReference source{bus.baseService(), QDBusObjectPath(path)};
  SendEvent(bus, widget, QStringLiteral("StateChanged"), QStringLiteral("visible"), visible ? 1 : 0,
            QVariant::fromValue(source));
}

// The widget and every descendant that comes and goes with it: not those hidden on their
// own, nor other windows.
void SendVisibleTree(const QDBusConnection& bus, QWidget& widget, bool visible) {
  SendVisible(bus, widget, visible);
  for (QObject* object : widget.children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child != nullptr && !child->isWindow() && !child->isHidden()) {
      SendVisibleTree(bus, *child, visible);
    }
  }
}

}  // namespace

void NoticeVisibility(QWidget& widget, bool visible) {
  if (const std::optional<QDBusConnection> bus = Bridge()) SendVisibleTree(*bus, widget, visible);
}

void NoticeDescription(QWidget& widget, const QString& description) {
  if (const std::optional<QDBusConnection> bus = Bridge()) {
    SendEvent(*bus, widget, QStringLiteral("PropertyChange"),
              QStringLiteral("accessible-description"), 0, description);
  }
}

}  // namespace quarnel
