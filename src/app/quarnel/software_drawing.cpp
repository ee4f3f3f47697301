// SPDX-License-Identifier: GPL-3.0-or-later
#include "software_drawing.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace quarnel {
namespace {

// The handler that was installed before PaintWithoutEgl replaced it, or null when there was none;
// every message that is not dropped goes on to it.
QtMessageHandler previous = nullptr;

void DropMissingIntegrationNotice(QtMsgType type, const QMessageLogContext& context,
                                  const QString& message) {
  // Only warnings in the qt.qpa.wayland category whose text begins with one of the two notices are
  // dropped; the same text under another type or category still passes.
  if (type == QtWarningMsg && context.category != nullptr &&
      qstrcmp(context.category, "qt.qpa.wayland") == 0 &&
      (message.startsWith(QLatin1String("Failed to load client buffer integration")) ||
       message.startsWith(QLatin1String("Available client buffer integrations")))) {
    return;
  }
  if (previous != nullptr) {
    previous(type, context, message);
  } else {
    // With no earlier handler, the message is formatted as Qt formats its own and written to
    // standard error with a newline.
    std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
  }
}

}  // namespace

void PaintWithoutEgl() {
  // A value the user set is kept, and the handler is then not installed either, so warnings about
  // their own choice stay visible.
  if (qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) return;
  qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
  previous = qInstallMessageHandler(DropMissingIntegrationNotice);
}

}  // namespace quarnel
