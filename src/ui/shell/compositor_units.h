// SPDX-License-Identifier: GPL-3.0-or-later
// The units in which a Wayland compositor tells a program the size of its outputs.
#pragma once

#include <QDBusConnection>
#include <QRect>

namespace quarnel {

// Whether the compositor on `bus` counts outputs in device pixels while windows are drawn at
// the output's scale. GNOME Shell does so in its usual layout mode (its display
// configuration's "layout-mode" is "physical"), and Qt then takes a 1920 x 1080 output at
// 200 % for 1920 x 1080 of room, where a window has 960 x 540. False when no such compositor
// answers within a second.
bool CompositorCountsDevicePixels(const QDBusConnection& bus);

// `screen` in the units a window's size is counted in: divided by the output's scale when
// the compositor counts device pixels, otherwise as it is. The top left corner stays.
QRect ScreenInWindowUnits(const QRect& screen, qreal devicePixelRatio, bool countsDevicePixels);

}  // namespace quarnel
