// SPDX-License-Identifier: GPL-3.0-or-later
// The own StatusNotifierItem against a real session bus (a private dbus-daemon) and a
// StatusNotifierWatcher that comes, goes and comes again, as a panel started late does.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "backgrounds.h"
#include "tray_test_support.h"
#include "ui/shell/status_notifier_item.h"

namespace quarnel::test {
namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The host's side: records every item that registers.
class FakeWatcher : public QDBusVirtualObject {
 public:
  QStringList items;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("RegisterStatusNotifierItem")) return false;
    items << message.arguments().value(0).toString();
    connection.send(message.createReply());
    return true;
  }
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
                    const QList<QVariant>& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"), interface, member);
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

  // The panel goes: a hidden window would be lost, so it comes back.
  window.HideToTray();
  WatcherGoes();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
}

}  // namespace
}  // namespace quarnel::test
