// SPDX-License-Identifier: GPL-3.0-or-later
// The window program keeps Qt's Wayland plugin from loading the EGL driver, unless the user
// chose a buffer integration, and keeps quiet only about the integration it asked for
// being missing.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <cstdlib>

#include "software_drawing.h"

namespace quarnel::test {
namespace {

Q_LOGGING_CATEGORY(lcWayland, "qt.qpa.wayland")

QStringList seen;

void Record(QtMsgType, const QMessageLogContext&, const QString& message) { seen << message; }

void WarnAsQtDoes() {
  qCWarning(lcWayland) << "Failed to load client buffer integration:"
                       << "none";
  qCWarning(lcWayland) << "Available client buffer integrations:" << QStringList{"wayland-egl"};
  qCWarning(lcWayland) << "Creating a popup with a parent that is not the last one";
  qWarning() << "Failed to load client buffer integration: from elsewhere";
}

TEST(PaintWithoutEgl, AsksForNoIntegrationAndDropsOnlyItsNotice) {
  qInstallMessageHandler(Record);
  // The user's choice stands, and every message goes through.
  qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "wayland-egl");
  PaintWithoutEgl();
  EXPECT_EQ(qgetenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"), "wayland-egl");
  WarnAsQtDoes();
  EXPECT_EQ(seen.size(), 4);

  seen.clear();
  qunsetenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION");
  PaintWithoutEgl();
  EXPECT_EQ(qgetenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"), "none");
  WarnAsQtDoes();
  EXPECT_EQ(seen, (QStringList{"Creating a popup with a parent that is not the last one",
                               "Failed to load client buffer integration: from elsewhere"}));
  qInstallMessageHandler(nullptr);
}

}  // namespace
}  // namespace quarnel::test
