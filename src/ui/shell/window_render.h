// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the main window without showing it: for skin authors and the README.
#pragma once

#include <QImage>
#include <QString>
#include <filesystem>
#include <memory>
#include <vector>

#include "device/hid_device.h"
#include "ui/shell/quarnel_dlg.h"

namespace quarnel {

// The window as it would be seen: 1049 x 600, transparent wherever its shape cuts it away.
QImage RenderWindow(CCQuarnelDlg& window);

// The page file names, in Page order: main-monitor.png, main-info.png, main-display.png.
std::vector<QString> RenderFileNames();

// Selects each page in turn and writes its picture into `folder` (created when missing).
// False when a picture could not be written.
bool RenderWindowPages(CCQuarnelDlg& window, const std::filesystem::path& folder);

// The settings popup hanging from the window's settings button and the version window, as
// they would be seen (transparent where their shapes cut them away): settings-popup.png and
// version.png in `folder`. False when a picture could not be written.
bool RenderPopups(CCQuarnelDlg& window, const std::filesystem::path& folder);

// A HID display that is never there: rendering must not write to real devices.
std::unique_ptr<HidDevice> MakeAbsentHidDevice();

// The window options for rendering: the user's settings and skin, the machine's sensors,
// no tray, no worker, and no serial or HID device touched.
MainWindowOptions RenderOptions(const std::filesystem::path& configDir);

// Builds the window as at start-up, runs one monitor cycle, lets its updates land, and
// writes the three pictures. The process exit status.
int RunRender(const std::filesystem::path& folder, const std::filesystem::path& configDir);

}  // namespace quarnel
