// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for a settings watch the way each platform's programs wait for it.
#pragma once

#include <chrono>

#include "settings/settings_watch.h"

namespace quarnel {

// Whether the watch became ready (events wait) within `timeout`: poll on its descriptor on
// Linux, a wait on its event on Windows.
bool WaitUntilReady(const SettingsWatch& watch, std::chrono::milliseconds timeout);

}  // namespace quarnel
