// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <QWinEventNotifier>

#include "ui/shell/wait_notifier.h"

namespace quarnel {

QObject* WatchWaitHandle(WaitHandle handle, QObject* parent, std::function<void()> onReady) {
  // The engine passes an event's handle as an int (a handle has 32 significant bits).
  auto* notifier = new QWinEventNotifier(LongToHandle(handle), parent);
  QObject::connect(notifier, &QWinEventNotifier::activated, parent,
                   [onReady = std::move(onReady)] { onReady(); });
  return notifier;
}

}  // namespace quarnel
