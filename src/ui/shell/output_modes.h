// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs (monitors) as the display server itself describes them, apart from what the
// toolkit makes of them.
#pragma once

#include <QSize>
#include <QString>
#include <vector>

namespace quarnel {

struct OutputMode {
  QString name;  // the connector ("DP-1", "HEADLESS-1"); empty where the server sends none
  QString manufacturer;
  QString model;
  // The current mode's size in pixels, turned as the output is (a portrait output's width
  // is the mode's height).
  QSize pixels;
};

// Asks the Wayland display server of this session (WAYLAND_DISPLAY) on a connection of its
// own; empty when there is none or it cannot be asked. Blocks for two round trips.
std::vector<OutputMode> ReadWaylandOutputModes();

}  // namespace quarnel
