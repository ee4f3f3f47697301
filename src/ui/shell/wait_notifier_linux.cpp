// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSocketNotifier>

#include "ui/shell/wait_notifier.h"

namespace quarnel {

QObject* WatchWaitHandle(WaitHandle handle, QObject* parent, std::function<void()> onReady) {
  // Parented to `parent`, which deletes it and so ends the watch.
  auto* notifier = new QSocketNotifier(handle, QSocketNotifier::Read, parent);
  // With `parent` as the context, onReady runs on its thread.
  QObject::connect(notifier, &QSocketNotifier::activated, parent,
                   [onReady = std::move(onReady)] { onReady(); });
  return notifier;
}

}  // namespace quarnel
