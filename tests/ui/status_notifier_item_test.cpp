// SPDX-License-Identifier: GPL-3.0-or-later
// The own StatusNotifierItem against a real session bus (a private dbus-daemon) and a
// StatusNotifierWatcher that comes, goes and comes again, as a panel started late does.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <utility>
#include <vector>

#include "backgrounds.h"
#include "tray_test_support.h"
#include "ui/shell/status_notifier_item.h"

namespace quarnel::test {
namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The host's side: records every item that registers and, as a host that can use it,
// lists it; or refuses it, or takes it without listing it, as hosts do with items they
// cannot draw.
class FakeWatcher : public QDBusVirtualObject {
 public:
  enum class Answer { kList, kAcceptOnly, kRefuse };
  Answer answer = Answer::kList;
  QStringList items;
  QStringList listed;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == QLatin1String("Get") &&
        message.arguments().value(1).toString() == QLatin1String("RegisteredStatusNotifierItems")) {
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(listed))));
      return true;
    }
    if (message.member() != QLatin1String("RegisterStatusNotifierItem")) return false;
    const QString item = message.arguments().value(0).toString();
    items << item;
    if (answer == Answer::kRefuse) {
      connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no")));
      return true;
    }
    // As GNOME's extension lists an item: by its name alone.
    if (answer == Answer::kList) listed << item;
    connection.send(message.createReply());
    return true;
  }

  // The host gives the item up and says so.
  void Drop(const QDBusConnection& connection, const QString& item) {
    listed.removeAll(item);
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"),
        QStringLiteral("StatusNotifierItemUnregistered"));
    signal << item;
    connection.send(signal);
  }
};

// Watchers that do not keep an item.
const struct {
  const char* name;
  FakeWatcher::Answer answer;
} kNotKept[] = {
    {"refused", FakeWatcher::Answer::kRefuse},
    {"accepted but not listed", FakeWatcher::Answer::kAcceptOnly},
};

class StatusNotifierTest : public TrayWindowTest {
 protected:
  static void SetUpTestSuite() {
    bus_ = new QProcess;
    bus_->start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address")});
    if (!bus_->waitForReadyRead(10000)) return;
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
    // Before anything in this process asks for the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
  }

  static void TearDownTestSuite() {
    bus_->terminate();
    bus_->waitForFinished();
    delete bus_;
  }

  void SetUp() override {
    ASSERT_FALSE(address_.isEmpty()) << "no dbus-daemon";
    host_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address_, QStringLiteral("host")));
    ASSERT_TRUE(host_->isConnected());
    host_->registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_);
  }

  void TearDown() override {
    host_->unregisterService(kWatcher);
    QDBusConnection::disconnectFromBus(QStringLiteral("host"));
  }

  void WatcherComes() { ASSERT_TRUE(host_->registerService(kWatcher)); }
  void WatcherGoes() { ASSERT_TRUE(host_->unregisterService(kWatcher)); }

  QDBusMessage Call(const QString& service, const QString& interface, const QString& member,
                    const QList<QVariant>& args,
                    const QString& path = QStringLiteral("/StatusNotifierItem")) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, member);
    call.setArguments(args);
    // Asked from the host's connection while this thread serves the item's.
    QDBusPendingCall pending = host_->asyncCall(call);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
    return pending.reply();
  }

  QDBusMessage Get(const QString& service, const QString& name) {
    return Call(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {QStringLiteral("org.kde.StatusNotifierItem"), name});
  }

  // The entries below the root of the item's menu, as (label, id), read as hosts read them.
  std::vector<std::pair<QString, int>> MenuEntries(const QString& service) {
    const QDBusMessage menu = Get(service, QStringLiteral("Menu"));
    const QString path =
        menu.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    EXPECT_EQ(path, QStringLiteral("/MenuBar"));
    const QDBusMessage reply = Call(service, QStringLiteral("com.canonical.dbusmenu"),
                                    QStringLiteral("GetLayout"), {0, -1, QStringList()}, path);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    std::vector<std::pair<QString, int>> entries;
    if (reply.arguments().size() != 2) return entries;
    const auto layout = reply.arguments().at(1).value<QDBusArgument>();
    EXPECT_EQ(layout.currentSignature(), QStringLiteral("(ia{sv}av)"));
    int id = -1;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    EXPECT_EQ(id, 0);
    layout.beginArray();
    while (!layout.atEnd()) {
      QDBusVariant child;
      layout >> child;
      const auto entry = child.variant().value<QDBusArgument>();
      QVariantMap entryProperties;
      entry.beginStructure();
      entry >> id >> entryProperties;
      entry.endStructure();
      entries.emplace_back(entryProperties.value(QStringLiteral("label")).toString(), id);
    }
    layout.endArray();
    layout.endStructure();
    return entries;
  }

  void Click(const QString& service, int id) {
    const QDBusMessage reply =
        Call(service, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
             {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u},
             QStringLiteral("/MenuBar"));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  static QProcess* bus_;
  static QString address_;
  std::unique_ptr<QDBusConnection> host_;
  FakeWatcher watcher_;
};

QProcess* StatusNotifierTest::bus_ = nullptr;
QString StatusNotifierTest::address_;

TEST_F(StatusNotifierTest, RegistersWithEveryWatcherThatAppearsAndAnswersTheHost) {
  int activations = 0;
  StatusNotifierItem item(QDBusConnection::sessionBus(), QStringLiteral("TORVEN KAI"),
                          QImage(ProgramIconPath(false)), [&] { ++activations; });
  QTest::qWait(100);
  EXPECT_FALSE(item.registered());  // no tray yet
  EXPECT_TRUE(watcher_.items.isEmpty());

  WatcherComes();
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.registered(); }, 5000));
  EXPECT_EQ(watcher_.items, QStringList{item.serviceName()});

  const QDBusMessage title = Get(item.serviceName(), QStringLiteral("Title"));
  ASSERT_EQ(title.type(), QDBusMessage::ReplyMessage) << title.errorMessage().toStdString();
  EXPECT_EQ(title.arguments().at(0).value<QDBusVariant>().variant().toString(),
            QStringLiteral("TORVEN KAI"));

  Call(item.serviceName(), QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"),
       {0, 0});
  EXPECT_EQ(activations, 1);

  // The panel restarts: the item goes with it and registers with the new one.
  WatcherGoes();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !item.registered(); }, 5000));
  WatcherComes();
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.registered(); }, 5000));
  EXPECT_EQ(watcher_.items.size(), 2);
}

TEST_F(StatusNotifierTest, IconPicturesAreWholeArgbPixmaps) {
  StatusNotifierItem item(QDBusConnection::sessionBus(), QStringLiteral("TORVEN KAI"),
                          QImage(ProgramIconPath(false)), {});
  const QDBusMessage reply = Get(item.serviceName(), QStringLiteral("IconPixmap"));
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const auto pixmaps =
      reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
  EXPECT_EQ(pixmaps.currentSignature(), QStringLiteral("a(iiay)"));
  int count = 0;
  pixmaps.beginArray();
  while (!pixmaps.atEnd()) {
    int width = 0;
    int height = 0;
    QByteArray pixels;
    pixmaps.beginStructure();
    pixmaps >> width >> height >> pixels;
    pixmaps.endStructure();
    EXPECT_GT(width, 0);
    EXPECT_EQ(pixels.size(), width * height * 4);
    // Network byte order: alpha first, and the middle of the icon is opaque.
    const auto middle = static_cast<qsizetype>((height / 2 * width + width / 2) * 4);
    EXPECT_EQ(static_cast<unsigned char>(pixels.at(middle)), 255);
    ++count;
  }
  pixmaps.endArray();
  EXPECT_GT(count, 0);
}

// The host draws the menu from the item's com.canonical.dbusmenu object: its labels mark
// mnemonics with '_', and a click there triggers the action.
TEST_F(StatusNotifierTest, ItsMenuIsTheGivenMenuOnTheBus) {
  QMenu menu;
  int shown = 0;
  int quit = 0;
  QObject::connect(menu.addAction(QStringLiteral("&Show")), &QAction::triggered, [&] { ++shown; });
  QObject::connect(menu.addAction(QStringLiteral("Quit_now && then")), &QAction::triggered,
                   [&] { ++quit; });
  StatusNotifierItem item(QDBusConnection::sessionBus(), QStringLiteral("TORVEN KAI"),
                          QImage(ProgramIconPath(false)), {}, &menu);
  const auto isMenu = Get(item.serviceName(), QStringLiteral("ItemIsMenu"));
  EXPECT_FALSE(isMenu.arguments().value(0).value<QDBusVariant>().variant().toBool());
  const auto entries = MenuEntries(item.serviceName());
  const std::vector<std::pair<QString, int>> expected = {{QStringLiteral("_Show"), 1},
                                                         {QStringLiteral("Quit__now & then"), 2}};
  EXPECT_EQ(entries, expected);
  Click(item.serviceName(), 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return quit == 1; }, 5000));
  EXPECT_EQ(shown, 0);
}

// An item counts as in the tray only while the watcher lists it: hosts take items they
// then drop (GNOME's extension does so with items it cannot draw).
TEST_F(StatusNotifierTest, RegisteredOnlyWhileTheWatcherListsIt) {
  for (const auto& row : kNotKept) {
    SCOPED_TRACE(row.name);
    watcher_.answer = row.answer;
    watcher_.items.clear();
    StatusNotifierItem item(QDBusConnection::sessionBus(), QStringLiteral("TORVEN KAI"),
                            QImage(ProgramIconPath(false)), {});
    WatcherComes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher_.items.isEmpty(); }, 5000));
    QTest::qWait(200);
    EXPECT_FALSE(item.registered());
    WatcherGoes();
  }

  watcher_.answer = FakeWatcher::Answer::kList;
  StatusNotifierItem item(QDBusConnection::sessionBus(), QStringLiteral("TORVEN KAI"),
                          QImage(ProgramIconPath(false)), {});
  WatcherComes();
  ASSERT_TRUE(QTest::qWaitFor([&] { return item.registered(); }, 5000));
  watcher_.Drop(*host_, item.serviceName());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !item.registered(); }, 5000));
}

// Started before the panel: the window shows, hides to the tray once a watcher takes the
// item, and a click on the item brings it back with the icon kept.
TEST_F(StatusNotifierTest, ALateTrayTakesTheWindow) {
  MainWindowOptions options = Options();
  options.trayAvailable.reset();
  options.ownTrayItem = true;
  CCQuarnelDlg window(options);
  ASSERT_NE(window.ownTrayItem(), nullptr);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.TrayIconShown());

  WatcherComes();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.TrayIconShown(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));

  Call(window.ownTrayItem()->serviceName(), QStringLiteral("org.kde.StatusNotifierItem"),
       QStringLiteral("Activate"), {0, 0});
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.TrayIconShown());

  // Show in the item's menu brings it back too.
  window.HideToTray();
  ASSERT_FALSE(window.isVisible());
  const auto entries = MenuEntries(window.ownTrayItem()->serviceName());
  ASSERT_EQ(entries.size(), 2u);
  Click(window.ownTrayItem()->serviceName(), entries.front().second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));

  // The panel goes: a hidden window would be lost, so it comes back.
  window.HideToTray();
  WatcherGoes();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
}

// A tray that does not take the item, or drops it, must not take the window.
TEST_F(StatusNotifierTest, TheWindowStaysShownUnlessTheTrayKeepsTheItem) {
  for (const auto& row : kNotKept) {
    SCOPED_TRACE(row.name);
    watcher_.answer = row.answer;
    watcher_.items.clear();
    MainWindowOptions options = Options();
    options.trayAvailable.reset();
    options.ownTrayItem = true;
    CCQuarnelDlg window(options);
    WatcherComes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher_.items.isEmpty(); }, 5000));
    QTest::qWait(300);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.TrayIconShown());
    WatcherGoes();
  }

  // Taken, then dropped while the window is in the tray: it comes back.
  watcher_.answer = FakeWatcher::Answer::kList;
  MainWindowOptions options = Options();
  options.trayAvailable.reset();
  options.ownTrayItem = true;
  CCQuarnelDlg window(options);
  WatcherComes();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
  watcher_.Drop(*host_, window.ownTrayItem()->serviceName());
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
}

}  // namespace
}  // namespace quarnel::test
