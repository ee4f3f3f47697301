// Where the main window gets its display configuration page. The window knows the page only
// as a QWidget; these functions are the whole of what it asks of it.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <filesystem>

#include "settings/app_settings.h"

namespace quarnel {

class CHDMonDlg;

struct DisplayPageContext {
  QString skinFolder;
  std::filesystem::path settingsPath;
  std::uint8_t temperatureUnit = 1;
  TftConfig tftConfig;
  // The page pushes each change of the display record to the monitor page.
  CHDMonDlg* monitorPage = nullptr;
};

// Creates the page as a child of `parent`; the window places and shows or hides it.
QWidget* CreateDisplayPage(QWidget* parent, const DisplayPageContext& context);

// The temperature unit changed on the settings popup.
void SetDisplayPageUnit(QWidget* page, std::uint8_t unit);

}  // namespace quarnel
