// SPDX-License-Identifier: GPL-3.0-or-later
// The room a window has on a screen whose compositor counts device pixels (GNOME Shell in its
// usual layout mode), and the question put to that compositor's display configuration, here
// answered by a mock of it on a private session bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>
#include <memory>

#include "ui/shell/compositor_units.h"
#include "ui/shell/window_fit.h"
#include "ui/shell/window_place.h"

namespace quarnel::test {
namespace {

// The display configuration's bus name, which is also the interface the mock serves its methods
// on.
const QString kDisplayConfig = QStringLiteral("org.gnome.Mutter.DisplayConfig");
// Object path at which the mock exports its object and receives the AddMethod call.
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");

// Each case is converted first, and then a 1049 x 600 window is scaled to fit the result. For
// example, 1920 x 1080 reported in device pixels at ratio 2 halves to 960 x 540. The second output
// keeps its origin 1920 while its 2560 x 1440 size halves to 1280 x 720.
TEST(ScreenInWindowUnits, AWindowFitsWhatTheScreenReallyHolds) {
  const QSize window(1049, 600);
  const struct {
    const char* name;
    QRect screen;
    qreal ratio;
    bool devicePixels;
    QRect units;
  } cases[] = {
      // Qt's report of a 1920 x 1080 output at 200 % under GNOME Shell.
      {"device pixels at 200 %", {0, 0, 1920, 1080}, 2.0, true, {0, 0, 960, 540}},
      {"device pixels at 300 %", {0, 0, 3840, 2160}, 3.0, true, {0, 0, 1280, 720}},
      {"device pixels at 100 %", {0, 0, 1920, 1080}, 1.0, true, {0, 0, 1920, 1080}},
      // sway, KWin and GNOME's logical mode already give the room in window units.
      {"logical units at 200 %", {0, 0, 960, 540}, 2.0, false, {0, 0, 960, 540}},
      {"second output", {1920, 0, 2560, 1440}, 2.0, true, {1920, 0, 1280, 720}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In logical mode the rectangle is expected to pass through unchanged whatever the ratio, and
    // at ratio 1 the two kinds of unit coincide.
    const QRect units = ScreenInWindowUnits(c.screen, c.ratio, c.devicePixels);
    EXPECT_EQ(units, c.units);
    // The window fitted to that room, panels kept free, lies wholly on the output.
    const QRect usable = UsableArea(units, units, false);
    const QSize shrunk = ScaledWindowSize(window, WindowFitScale(window, usable.size()));
    EXPECT_LE(shrunk.width(), units.width());
    // The height check reserves kUntoldPanelMargin at both the top and the bottom, so the scaled
    // window must leave that margin on both edges.
    EXPECT_LE(shrunk.height() + 2 * kUntoldPanelMargin, units.height());
  }
}

// This fixture starts one private dbus-daemon for the whole suite. Each test then gets a fresh
// client connection and, if it asks, a mock display configuration on that bus.
class DisplayConfigTest : public ::testing::Test {
 protected:
  // argc and argv are static because QCoreApplication requires them to stay valid for its whole
  // lifetime, which outlasts this function.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "compositor_units_test";
    static char* argv[] = {name, nullptr};
    // The application object is created only when none exists yet, since a process may hold just
    // one.
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    bus_ = new QProcess;
    // With --print-address the daemon writes its address as the first line of stdout. With
    // --nofork it stays the child that terminate() later reaches.
    bus_->start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address")});
    // If no address appears within 10 s, address_ stays empty and every test then fails at the
    // assertion in SetUp.
    if (!bus_->waitForReadyRead(10000)) return;
    address_ = QString::fromUtf8(bus_->readLine()).trimmed();
  }

  // Runs once after the suite's last test; it stops the daemon and frees its process.
  static void TearDownTestSuite() {
    bus_->terminate();
    bus_->waitForFinished();
    delete bus_;
  }

  void SetUp() override {
    ASSERT_FALSE(address_.isEmpty()) << "no dbus-daemon";
    // connectToBus returns an already existing connection of the same name. TearDown must
    // therefore disconnect "program" so that the next test gets a new one.
    bus_connection_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address_, QStringLiteral("program")));
    ASSERT_TRUE(bus_connection_->isConnected());
  }

  void TearDown() override {
    // Only tests that called ServeLayoutMode have a mock process to stop.
    if (mock_ != nullptr) {
      mock_->terminate();
      mock_->waitForFinished();
      // Waits until the bus has dropped the mock's name, so a following test starts with the name
      // unowned. The test that expects no display configuration relies on this.
      QTRY_VERIFY(!bus_connection_->interface()->isServiceRegistered(kDisplayConfig));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
  }

  // A display configuration that answers GetCurrentState with `layoutMode` among its
  // properties, as GNOME Shell's does.
  void ServeLayoutMode(uint layoutMode) {
    // Runs python-dbusmock as a module, pointed at the private bus through
    // DBUS_SESSION_BUS_ADDRESS. Its stderr is forwarded so that mock errors appear in the test
    // output.
    mock_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    mock_->setProcessEnvironment(env);
    mock_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock_->start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-m"), QStringLiteral("dbusmock"), kDisplayConfig, kPath, kDisplayConfig});
    ASSERT_TRUE(mock_->waitForStarted());
    // The mock can only be called once its name is registered, so this polls for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(bus_connection_->interface()->isServiceRegistered(kDisplayConfig),
                             10000);
    // dbusmock's Mock interface adds methods at run time. The arguments are the interface, the
    // method name, an empty input signature, the output signature and a Python body whose `ret`
    // becomes the reply.
    QDBusMessage add = QDBusMessage::createMethodCall(kDisplayConfig, kPath,
                                                      QStringLiteral("org.freedesktop.DBus.Mock"),
                                                      QStringLiteral("AddMethod"));
    // The reply holds a uint, two empty arrays and a property map. Only the map carries data:
    // layoutMode is placed under 'layout-mode' as a variant-wrapped uint32, so ServeLayoutMode(2)
    // yields 'layout-mode' = 2.
    add.setArguments(
        {kDisplayConfig, QStringLiteral("GetCurrentState"), QString(),
         QStringLiteral("ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}"),
         QStringLiteral("ret = (1, [], [], {'layout-mode': dbus.UInt32(%1, variant_level=1), "
                        "'legacy-ui-scaling-factor': dbus.Int32(2, variant_level=1)})")
             .arg(layoutMode)});
    const QDBusMessage reply = bus_connection_->call(add);
    // A failed AddMethod reply carries the mock's error text, which is printed with the assertion.
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  // Shared by every test of the suite: the daemon process and the address it printed.
  static QProcess* bus_;
  static QString address_;
  // Both are recreated per test; mock_ stays null unless ServeLayoutMode runs.
  std::unique_ptr<QDBusConnection> bus_connection_;
  std::unique_ptr<QProcess> mock_;
};

// Static data members need these out-of-class definitions.
QProcess* DisplayConfigTest::bus_ = nullptr;
QString DisplayConfigTest::address_;

// Layout mode 2 is expected to mean that the compositor counts device pixels.
TEST_F(DisplayConfigTest, PhysicalLayoutCountsDevicePixels) {
  ServeLayoutMode(2);
  EXPECT_TRUE(CompositorCountsDevicePixels(*bus_connection_));
}

TEST_F(DisplayConfigTest, LogicalLayoutCountsWindowUnits) {
  ServeLayoutMode(1);
  EXPECT_FALSE(CompositorCountsDevicePixels(*bus_connection_));
}

// With no service owning the name, the query is expected to answer false rather than report an
// error.
TEST_F(DisplayConfigTest, NoDisplayConfigurationOnTheBus) {
  EXPECT_FALSE(CompositorCountsDevicePixels(*bus_connection_));
}

}  // namespace
}  // namespace quarnel::test
