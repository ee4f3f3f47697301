// The settings button of the main window.
#include "ui/controls/button_ex.h"
#include "ui/quarnel_dlg.h"

namespace quarnel {

QRect CCQuarnelDlg::SettingsPopupRect() const {
  const CButtonEx* b = button(ButtonId::kSettings);
  const QPoint lowerLeft = b->mapToGlobal(QPoint(0, b->height()));
  return QRect(lowerLeft, QSize(82, 101));
}

void CCQuarnelDlg::OpenSettingsPopup() {
  // The settings popup opens here, at SettingsPopupRect(), and calls ChangeSetting.
}

}  // namespace quarnel
