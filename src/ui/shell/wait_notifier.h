// SPDX-License-Identifier: GPL-3.0-or-later
// The UI thread's watch on the engine's sources of events (device notices, the settings
// file, sleep, the end signals): a readable descriptor on Linux, a signalled event object on
// Windows, each seen by the notifier Qt has for it.
#pragma once

#include <QObject>
#include <functional>

#include "text/wait_handle.h"

namespace quarnel {

// Calls `onReady` on the thread of `parent` each time `handle` is ready, until the returned
// object (owned by `parent`) is deleted. `onReady` must consume what made the handle ready,
// or it is called again at once.
QObject* WatchWaitHandle(WaitHandle handle, QObject* parent, std::function<void()> onReady);

}  // namespace quarnel
