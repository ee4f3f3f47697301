// SPDX-License-Identifier: GPL-3.0-or-later
// Prints, for each screen of the display server it runs on, what the platform reports and
// what the window makes of it, one line a screen:
//   NAME REPORTED_WxH RATIO LOGICAL_WxH FIT_SCALE
#include <QApplication>
#include <QScreen>
#include <cstdio>

#include "ui/shell/quarnel_dlg.h"
#include "ui/shell/screen_size.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  for (const QScreen* screen : QGuiApplication::screens()) {
    const quarnel::ScreenArea area = quarnel::LogicalScreenArea(*screen);
    std::printf("%s %dx%d %.2f %dx%d %.3f\n", qPrintable(screen->name()),
                screen->geometry().width(), screen->geometry().height(), screen->devicePixelRatio(),
                area.geometry.width(), area.geometry.height(),
                quarnel::CCQuarnelDlg::FitScale(screen));
  }
  return 0;
}
