// SPDX-License-Identifier: GPL-3.0-or-later
// The groups of pictures the generator draws, and the places the windows put controls
// at, which the backgrounds leave free and the skin pictures are sized to fit.
#pragma once

#include <QPointF>
#include <QSize>
#include <QString>

#include "ui/layout/window_layout.h"

namespace quarnel::art {

// Sizes chosen for the skin pictures; each fits the place its window gives it.
inline constexpr QSize kTitleButton{24, 24};     // 30 px apart in the title strip
inline constexpr QSize kPageButton{172, 64};     // 90 px apart, left of the pages at x 238
inline constexpr QSize kPopupButton{34, 38};     // two columns 38 px apart in the 82 x 101 popup
inline constexpr QSize kSwitch{60, 28};          // rows 47-49 px apart in the left inner box
inline constexpr QSize kTab{56, 20};             // above the left inner box, 60 px apart
inline constexpr QSize kSpeedSegment{36, 14};    // 40 px apart in the bottom-right strip
inline constexpr QSize kEffectButton{56, 20};    // below the preview box, 60 px apart
inline constexpr QSize kLabelPicture{136, 172};  // from (75, 110) to the switches at x 220
inline constexpr QSize kTileLandscape{178, 110};
inline constexpr QSize kTilePortrait{110, 178};
inline constexpr QSize kGauge{190, 190};  // holds the 178 px ring drawn from (6, 6)
inline constexpr QSize kBar{265, 8};      // from x 25 to the value labels' right edge

// Monitor page: vertical centres of the four caption lines (load, clock, fan, power),
// shared with the value labels beside them.
constexpr int MonitorCaptionY(int row) {
  return places::kMonitorLabels[static_cast<std::size_t>(row)].y() +
         places::kMonitorLabel.height() / 2;
}
// Display configuration page: centres of the four switch rows and of the bottom strips'
// controls (the master switch's row).
constexpr int SwitchRowY(int row) {
  return places::kSwitchRows[static_cast<std::size_t>(row)] + kSwitch.height() / 2;
}
inline constexpr int kStripCentreY = places::kMasterSwitch.y() + kSwitch.height() / 2;

void DrawBackgrounds(const QString& directory);
void DrawShellButtons(const QString& skinDirectory);
void DrawDisplayPageControls(const QString& skinDirectory);
void DrawMonitorControls(const QString& skinDirectory);
void DrawMetricTiles(const QString& skinDirectory);

}  // namespace quarnel::art
