// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/dbus_menu.h"

#include <QAction>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMenu>
#include <QTimer>

namespace quarnel {
namespace {

// Calls on this interface and on the Properties interface are answered in handleMessage; messages
// for any other interface return false there.
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// One entry and, for the root, the entries below it: (ia{sv}av), each child a variant of
// the same structure.
struct MenuLayout {
  // Zero is the root; every other id is a position in the menu's action list counted from 1, the
  // same numbering ActionOf reads back.
  int id = 0;
  QVariantMap properties;
  // Only the root's entry is ever given children below, so the tree served is one level deep.
  QList<MenuLayout> children;
};

// An entry's properties by id: a(ia{sv}).
struct MenuItemProperties {
  int id = 0;
  QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

}  // namespace
}  // namespace quarnel

Q_DECLARE_METATYPE(quarnel::MenuLayout)
Q_DECLARE_METATYPE(quarnel::MenuItemProperties)

namespace quarnel {
namespace {

// Each child goes out wrapped in a variant of MenuLayout, which marshals through this same
// operator, because the signature declares the children as av.
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayout& layout) {
  out.beginStructure();
  out << layout.id << layout.properties;
  // The element type is given explicitly so that an empty children list still marshals with the av
  // signature.
  out.beginArray(qMetaTypeId<QDBusVariant>());
  for (const MenuLayout& child : layout.children) {
    out << QDBusVariant(QVariant::fromValue(child));
  }
  out.endArray();
  out.endStructure();
  return out;
}

// Mirrors the writer, and qDBusRegisterMetaType needs both directions; each child variant is
// unpacked with qdbus_cast, which comes back into this operator.
const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayout& layout) {
  in.beginStructure();
  in >> layout.id >> layout.properties;
  in.beginArray();
  while (!in.atEnd()) {
    QDBusVariant child;
    in >> child;
    layout.children.append(qdbus_cast<MenuLayout>(child.variant()));
  }
  in.endArray();
  in.endStructure();
  return in;
}

// One element of the a(ia{sv}) list that GetGroupProperties replies with.
QDBusArgument& operator<<(QDBusArgument& out, const MenuItemProperties& item) {
  out.beginStructure();
  out << item.id << item.properties;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemProperties& item) {
  in.beginStructure();
  in >> item.id >> item.properties;
  in.endStructure();
  return in;
}

// An action's text as dbusmenu labels it: Qt's mnemonic '&' is '_' there, and a literal
// underscore is doubled.
QString Label(const QAction& action) {
  // Traced: "&Save" gives "_Save", "A && B" gives "A & B", and "my_file" gives "my__file".
  QString label;
  const QString text = action.text();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('_')) {
      label += QStringLiteral("__");
    } else if (c == QLatin1Char('&')) {
      // Qt writes a literal ampersand as "&&", so both characters are consumed and a single '&' is
      // kept.
      if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
        label += c;
        ++i;
      } else {
        label += QLatin1Char('_');
      }
    } else {
      label += c;
    }
  }
  return label;
}

QVariantMap ItemProperties(const QAction& action) {
  QVariantMap properties;
  // A separator carries a type and no label; enabled and visible are sent for every entry.
  if (action.isSeparator()) {
    properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
  } else {
    properties.insert(QStringLiteral("label"), Label(action));
  }
  properties.insert(QStringLiteral("enabled"), action.isEnabled());
  properties.insert(QStringLiteral("visible"), action.isVisible());
  return properties;
}

// Only the names asked for, or all of them when none are named.
QVariantMap Only(const QVariantMap& properties, const QStringList& names) {
  if (names.isEmpty()) return properties;
  // Names the entry lacks are dropped silently, so the reply may hold fewer properties than were
  // asked for.
  QVariantMap chosen;
  for (const QString& name : names) {
    const auto found = properties.constFind(name);
    if (found != properties.cend()) chosen.insert(name, *found);
  }
  return chosen;
}

QVariant MenuProperty(const QString& name) {
  // An unknown name yields an invalid QVariant, which Get turns into an InvalidArgs error.
  if (name == QLatin1String("Version")) return QVariant::fromValue(uint{3});
  if (name == QLatin1String("TextDirection")) return QStringLiteral("ltr");
  if (name == QLatin1String("Status")) return QStringLiteral("normal");
  if (name == QLatin1String("IconThemePath")) return QStringList();
  return {};
}

}  // namespace

DBusMenu::DBusMenu(const QDBusConnection& bus, const QString& path, QMenu* menu)
    : bus_(bus), path_(path), menu_(menu) {
  // These registrations let QVariant::fromValue in the replies marshal with the right D-Bus
  // signatures, and they have to happen before the first reply.
  qDBusRegisterMetaType<MenuLayout>();
  qDBusRegisterMetaType<MenuItemProperties>();
  qDBusRegisterMetaType<MenuItemPropertiesList>();
  if (menu_ != nullptr) {
    // Each action in the menu at construction is watched, so a change to its text, enabled or
    // visible state bumps the revision and tells hosts.
    for (QAction* action : menu_->actions()) {
      connect(action, &QAction::changed, this, [this] { LayoutChanged(); });
    }
  }
  // SingleNode serves only this exact path. Without a connection the object still exists but
  // answers nothing.
  if (bus_.isConnected()) bus_.registerVirtualObject(path_, this, QDBusConnection::SingleNode);
}

DBusMenu::~DBusMenu() {
  if (bus_.isConnected()) bus_.unregisterObject(path_);
}

QAction* DBusMenu::ActionOf(int id) const {
  if (menu_ == nullptr) return nullptr;
  const QList<QAction*> actions = menu_->actions();
  // Traced: with three actions, id 3 gives actions[2], while id 4, id 0 and negative ids give
  // null. Ids follow position, so reordering the menu renumbers its entries.
  if (id < 1 || id > actions.size()) return nullptr;
  return actions.at(id - 1);
}

void DBusMenu::LayoutChanged() {
  // The revision rises even with no bus, so the next GetLayout still reports a newer number. The
  // signal names parent 0, meaning the whole tree from the root changed.
  ++revision_;
  if (!bus_.isConnected()) return;
  QDBusMessage signal =
      QDBusMessage::createSignal(path_, kMenuInterface, QStringLiteral("LayoutUpdated"));
  signal << revision_ << 0;
  bus_.send(signal);
}

bool DBusMenu::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString member = message.member();
  const QList<QVariant> args = message.arguments();
  if (message.interface() == kPropertiesInterface) {
    // Get takes (interface, name), so the name is args[1]; the interface argument is not checked.
    if (member == QLatin1String("Get") && args.size() == 2) {
      const QVariant value = MenuProperty(args.at(1).toString());
      if (!value.isValid()) {
        connection.send(
            message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
      } else {
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      }
      return true;
    }
    if (member == QLatin1String("GetAll")) {
      QVariantMap all;
      // The same four properties are returned whatever interface the caller names.
      for (const char* name : {"Version", "TextDirection", "Status", "IconThemePath"}) {
        all.insert(QLatin1String(name), MenuProperty(QLatin1String(name)));
      }
      connection.send(message.createReply(QVariant::fromValue(all)));
      return true;
    }
    // Set and any other Properties call are refused. Returning true marks the message as answered
    // here.
    connection.send(
        message.createErrorReply(QDBusError::NotSupported, QStringLiteral("read-only properties")));
    return true;
  }
  if (message.interface() != kMenuInterface) return false;

  if (member == QLatin1String("GetLayout") && args.size() == 3) {
    // GetLayout takes (parentId, recursionDepth, propertyNames).
    const int parent = args.at(0).toInt();
    const int depth = args.at(1).toInt();
    const QStringList names = args.at(2).toStringList();
    MenuLayout layout;
    if (parent == 0) {
      layout.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
      // Depth 0 asks for the root alone. Any other depth, negative included, lists every top-level
      // action as a childless entry, numbered from 1 to match ActionOf.
      if (depth != 0 && menu_ != nullptr) {
        int id = 0;
        for (const QAction* action : menu_->actions()) {
          layout.children.append({++id, Only(ItemProperties(*action), names), {}});
        }
      }
    } else if (const QAction* action = ActionOf(parent)) {
      // A non-root parent gets just its own entry with no children, since submenus are not walked.
      layout = {parent, Only(ItemProperties(*action), names), {}};
    } else {
      connection.send(
          message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such entry")));
      return true;
    }
    connection.send(
        message.createReply({QVariant::fromValue(revision_), QVariant::fromValue(layout)}));
    return true;
  }
  if (member == QLatin1String("GetGroupProperties") && args.size() == 2) {
    const auto ids = qdbus_cast<QList<int>>(args.at(0));
    const QStringList names = args.at(1).toStringList();
    MenuItemPropertiesList items;
    // Ids with no action are skipped rather than reported, so the reply can be shorter than the
    // list asked for.
    for (int id : ids) {
      if (const QAction* action = ActionOf(id)) {
        items.append({id, Only(ItemProperties(*action), names)});
      }
    }
    connection.send(message.createReply(QVariant::fromValue(items)));
    return true;
  }
  if (member == QLatin1String("GetProperty") && args.size() == 2) {
    // An unknown id gives an empty map, so an unknown id and an unknown property both end in
    // InvalidArgs. The full property set is searched here, unfiltered.
    const QAction* action = ActionOf(args.at(0).toInt());
    const QVariantMap properties = action != nullptr ? ItemProperties(*action) : QVariantMap();
    const auto found = properties.constFind(args.at(1).toString());
    if (found == properties.cend()) {
      connection.send(
          message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
    } else {
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*found))));
    }
    return true;
  }
  if (member == QLatin1String("Event") && args.size() == 4) {
    // Only "clicked" triggers an action; other event names are acknowledged and otherwise ignored.
    if (args.at(1).toString() == QLatin1String("clicked")) {
      // After the reply: the action may end the program.
      if (QAction* action = ActionOf(args.at(0).toInt());
          action != nullptr && action->isEnabled()) {
        // With the action as context object, the queued call is dropped if the action is destroyed
        // before the event loop reaches it.
        QTimer::singleShot(0, action, [action] { action->trigger(); });
      }
    }
    connection.send(message.createReply());
    return true;
  }
  // Unlike Event, unknown ids are collected and returned as idErrors; disabled actions are skipped
  // without error.
  if (member == QLatin1String("EventGroup") && args.size() == 1) {
    // Rarely used by hosts; each event is (id, name, data, time).
    const QDBusArgument events = args.at(0).value<QDBusArgument>();
    QList<int> unknown;
    events.beginArray();
    while (!events.atEnd()) {
      int id = 0;
      QString name;
      QDBusVariant data;
      uint time = 0;
      events.beginStructure();
      // Fields are read in the a(isvu) order; the data and timestamp are read only to advance past
      // them.
      events >> id >> name >> data >> time;
      events.endStructure();
      QAction* action = ActionOf(id);
      if (action == nullptr) {
        unknown.append(id);
      } else if (name == QLatin1String("clicked") && action->isEnabled()) {
        QTimer::singleShot(0, action, [action] { action->trigger(); });
      }
    }
    events.endArray();
    connection.send(message.createReply(QVariant::fromValue(unknown)));
    return true;
  }
  if (member == QLatin1String("AboutToShow")) {
    // False: hosts never need to refetch before showing, as changes are pushed through
    // LayoutUpdated.
    connection.send(message.createReply(false));
    return true;
  }
  if (member == QLatin1String("AboutToShowGroup")) {
    // Two empty lists: no updates are needed and no id is in error; the ids sent are not checked.
    connection.send(message.createReply(
        {QVariant::fromValue(QList<int>()), QVariant::fromValue(QList<int>())}));
    return true;
  }
  // Unknown members, and known ones with the wrong argument count, are left unhandled.
  return false;
}

QString DBusMenu::introspect(const QString&) const {
  // The path is ignored, since only one node is served. The signals are declared, but only
  // LayoutUpdated is emitted by this object.
  return QStringLiteral(
      "<interface name=\"com.canonical.dbusmenu\">"
      "<property name=\"Version\" type=\"u\" access=\"read\"/>"
      "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
      "<property name=\"Status\" type=\"s\" access=\"read\"/>"
      "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
      "<method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/>"
      "<arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>"
      "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
      "<arg type=\"u\" name=\"revision\" direction=\"out\"/>"
      "<arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/></method>"
      "<method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
      "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
      "<arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/></method>"
      "<method name=\"GetProperty\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
      "<arg type=\"s\" name=\"name\" direction=\"in\"/>"
      "<arg type=\"v\" name=\"value\" direction=\"out\"/></method>"
      "<method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
      "<arg type=\"s\" name=\"eventId\" direction=\"in\"/>"
      "<arg type=\"v\" name=\"data\" direction=\"in\"/>"
      "<arg type=\"u\" name=\"timestamp\" direction=\"in\"/></method>"
      "<method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>"
      "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
      "<method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
      "<arg type=\"b\" name=\"needUpdate\" direction=\"out\"/></method>"
      "<method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
      "<arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>"
      "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
      "<signal name=\"ItemsPropertiesUpdated\">"
      "<arg type=\"a(ia{sv})\" name=\"updatedProps\"/>"
      "<arg type=\"a(ias)\" name=\"removedProps\"/></signal>"
      "<signal name=\"LayoutUpdated\"><arg type=\"u\" name=\"revision\"/>"
      "<arg type=\"i\" name=\"parent\"/></signal>"
      "<signal name=\"ItemActivationRequested\"><arg type=\"i\" name=\"id\"/>"
      "<arg type=\"u\" name=\"timestamp\"/></signal>"
      "</interface>");
}

}  // namespace quarnel
