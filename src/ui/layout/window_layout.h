// SPDX-License-Identifier: GPL-3.0-or-later
// Where every window puts its controls, in logical pixels. The artwork generator draws the
// backgrounds around these places and the windows put their controls at them, so a control
// moves in one place only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

namespace quarnel::places {

// Main window: borderless, shaped from its background; the top strip drags it.
inline constexpr QSize kMainWindow{1049, 600};
inline constexpr int kDragStripHeight = 35;
// Every page of the main window has this place.
inline constexpr QRect kPage{238, 96, 719, 419};
// Title buttons (reconnect, settings, hide, close), then page buttons (monitor, information,
// display), in the main window.
inline constexpr std::array<QPoint, 4> kTitleButtons{{{915, 20}, {945, 20}, {975, 20}, {1005, 20}}};
// Where the values go (the display's connection), right-aligned left of the reconnect button.
inline constexpr QRect kConnectionMark{605, 23, 300, 18};
inline constexpr std::array<QPoint, 3> kPageButtons{{{35, 95}, {35, 185}, {35, 275}}};

// Settings popup, hanging below the settings button: Fahrenheit, Celsius, start, version.
inline constexpr QSize kSettingsPopup{82, 101};
inline constexpr std::array<QPoint, 4> kPopupButtons{{{5, 10}, {43, 10}, {5, 52}, {43, 52}}};

// Version window, centred on the main window.
inline constexpr QSize kVersionWindow{480, 261};
inline constexpr QPoint kVersionClose{380, 9};

// Monitor page: bars and value labels in MonitorRow order (CPU load, clock, fan, power,
// then the same for the GPU), and the two gauges.
inline constexpr int kMonitorRows = 8;
inline constexpr std::array<QPoint, kMonitorRows> kMonitorBars{
    {{25, 230}, {25, 275}, {25, 320}, {25, 365}, {425, 230}, {425, 275}, {425, 320}, {425, 365}}};
inline constexpr std::array<QPoint, kMonitorRows> kMonitorLabels{{{200, 244},
                                                                  {200, 290},
                                                                  {200, 335},
                                                                  {200, 383},
                                                                  {600, 244},
                                                                  {600, 290},
                                                                  {600, 335},
                                                                  {600, 383}}};
inline constexpr QSize kMonitorLabel{90, 25};
inline constexpr QPoint kCpuGauge{70, 18};
inline constexpr QPoint kGpuGauge{470, 18};

// Information page: eight rows of a caption and a value.
inline constexpr int kInfoRows = 8;
inline constexpr int kInfoCaptionX = 25;
inline constexpr int kInfoCaptionWidth = 120;
inline constexpr int kInfoValueX = 160;
// Values reach to the panel's right rim; rows are spaced so the last one stays clear of
// the panel's bottom edge.
inline constexpr int kInfoValueWidth = 530;
inline constexpr int kInfoRowHeight = 25;
constexpr int InfoRowTop(int row) { return 26 + 48 * row; }

// Display configuration page. The switches of the CPU and the GPU group share four rows.
#ifndef QUARNEL_PROOF_SWITCH_ROW
inline constexpr std::array<int, 4> kSwitchRows{105, 152, 201, 250};
#else
inline constexpr std::array<int, 5> kSwitchRows{105, 152, 201, 250, QUARNEL_PROOF_SWITCH_ROW};
#endif
inline constexpr int kSwitchX = 220;
inline constexpr QPoint kMasterSwitch{220, 375};
inline constexpr std::array<QPoint, 3> kSpeedSegments{{{550, 380}, {590, 380}, {630, 380}}};
inline constexpr QPoint kAnimationButton{580, 323};
inline constexpr QPoint kTurnButton{640, 323};
inline constexpr QPoint kCpuTab{180, 52};
inline constexpr QPoint kGpuTab{240, 52};
inline constexpr QPoint kGroupLabel{75, 110};
inline constexpr QPoint kPreviewLandscape{470, 130};
inline constexpr QPoint kPreviewPortrait{500, 85};

}  // namespace quarnel::places
