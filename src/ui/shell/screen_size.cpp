// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/screen_size.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace quarnel {

// The tiers are tried in the order the header gives. A tier that fits several outputs yields
// nothing and the next tier runs. So an unmatched name with two outputs of the same maker and
// model falls through both later tiers and gives nothing.
std::optional<QSize> ModePixelsFor(const std::vector<OutputMode>& outputs, const QString& name,
                                   const QString& manufacturer, const QString& model) {
  // Stops at the second match, since one fit is needed. Nothing comes back when no output fits or
  // when two do.
  const auto only = [&outputs](auto fits) -> std::optional<QSize> {
    const OutputMode* found = nullptr;
    for (const OutputMode& output : outputs) {
      if (!fits(output)) continue;
      if (found != nullptr) return std::nullopt;
      found = &output;
    }
    return found != nullptr ? std::optional(found->pixels) : std::nullopt;
  };
  // An empty name would match every output that reports no name, so this tier needs a name.
  if (!name.isEmpty()) {
    if (auto pixels = only([&](const OutputMode& o) { return o.name == name; })) return pixels;
  }
  if (auto pixels = only([&](const OutputMode& o) {
        return o.manufacturer == manufacturer && o.model == model;
      })) {
    return pixels;
  }
  // With exactly one output, that output is the screen, whatever its name or maker says.
  return only([](const OutputMode&) { return true; });
}

QSize LogicalScreenSize(QSize reported, double devicePixelRatio, std::optional<QSize> modePixels) {
  // Example: 1920x1080 reported at ratio 2 with mode 1920x1080 gives 960x540. At ratio 1.5 a
  // 2560x1440 mode gives 1707x960 (2560/1.5 = 1706.67, rounded). A reported 960x540 differs from
  // the mode and stands.
  if (devicePixelRatio <= 1.0 || !modePixels || reported != *modePixels) return reported;
  return {static_cast<int>(std::lround(modePixels->width() / devicePixelRatio)),
          static_cast<int>(std::lround(modePixels->height() / devicePixelRatio))};
}

ScreenArea LogicalScreenArea(const QScreen& screen) {
  ScreenArea area{screen.geometry(), screen.availableGeometry()};
  // Only here, on Wayland above ratio 1, are the output modes read.
  if (screen.devicePixelRatio() <= 1.0 ||
      !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    return area;
  }
  const QSize size = LogicalScreenSize(area.geometry.size(), screen.devicePixelRatio(),
                                       ModePixelsFor(ReadWaylandOutputModes(), screen.name(),
                                                     screen.manufacturer(), screen.model()));
  if (size == area.geometry.size()) return area;
  // Tested before setSize, which would break the equality. Example: a panel-free 0,0 1920x1080
  // becomes 960x540 in both rects. An available 0,32 1920x1048 is cut to 0,32 960x508.
  const bool whole = area.available == area.geometry;
  area.geometry.setSize(size);
  area.available = whole ? area.geometry : area.available & area.geometry;
  return area;
}

}  // namespace quarnel
