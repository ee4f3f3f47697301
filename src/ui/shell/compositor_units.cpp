// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/compositor_units.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <cmath>

namespace quarnel {
namespace {

const QString kDisplayConfig = QStringLiteral("org.gnome.Mutter.DisplayConfig");
// The display configuration's own numbers for its two layout modes.
constexpr uint kPhysicalLayout = 2;
// Asked at start and when a screen changes; a compositor that hangs must not hold the
// window up for long.
constexpr int kAnswerWithinMs = 1000;

}  // namespace

bool CompositorCountsDevicePixels(const QDBusConnection& bus) {
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  // Asking a name nobody owns would make the bus try to start it.
  if (!bus.interface()->isServiceRegistered(kDisplayConfig)) return false;
  const QDBusMessage call = QDBusMessage::createMethodCall(
      kDisplayConfig, QStringLiteral("/org/gnome/Mutter/DisplayConfig"), kDisplayConfig,
      QStringLiteral("GetCurrentState"));
  const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerWithinMs);
  // serial, monitors, logical monitors, properties.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 4) return false;
  const auto properties = qdbus_cast<QVariantMap>(reply.arguments().at(3));
  return properties.value(QStringLiteral("layout-mode")).toUInt() == kPhysicalLayout;
}

QRect ScreenInWindowUnits(const QRect& screen, qreal devicePixelRatio, bool countsDevicePixels) {
  if (!countsDevicePixels || devicePixelRatio <= 1.0) return screen;
  return {screen.topLeft(),
          QSize(static_cast<int>(std::floor(screen.width() / devicePixelRatio)),
                static_cast<int>(std::floor(screen.height() / devicePixelRatio)))};
}

}  // namespace quarnel
