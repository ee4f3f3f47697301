// SPDX-License-Identifier: GPL-3.0-or-later
// The settings button of the main window.
#include "ui/controls/button_ex.h"
#include "ui/pages/setting_dlg.h"
#include "ui/shell/quarnel_dlg.h"

namespace quarnel {

QRect CCQuarnelDlg::SettingsPopupRect() const {
  const CButtonEx* b = button(ButtonId::kSettings);
  const QPoint lowerLeft = b->mapToGlobal(QPoint(0, b->height()));
  return QRect(lowerLeft, CSettingDlg::kPopupSize);
}

void CCQuarnelDlg::OpenSettingsPopup() {
  const CButtonEx* b = button(ButtonId::kSettings);
  // Hung from the window the desktop sees, so that it stays a window of its own and the
  // version window is centred on what is on screen.
  CSettingDlg popup(&frame(), SettingsPopupRect(),
                    {.unit = [this](TemperatureUnit unit) { ChangeUnit(unit); },
                     .autoStart = [this](AutoStart autoStart) { ChangeAutoStart(autoStart); }},
                    QRect(b->mapToGlobal(QPoint(0, 0)), b->mapToGlobal(b->rect().bottomRight())));
  popup.SetValues(skinFolder_, settings_.temperatureUnit, settings_.autoStart);
  // A press from the keyboard or from assistive technology has no pointer that could
  // leave the popup: it stays until Escape or the focus leaves it.
  if (!b->PressedByPointer()) popup.OpenedByKeyboard();
  popup.exec();
}

}  // namespace quarnel
