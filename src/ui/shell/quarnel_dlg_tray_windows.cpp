// SPDX-License-Identifier: GPL-3.0-or-later
// The tray on Windows: Qt's icon is the notification area's own (Shell_NotifyIconW), there
// from the start and for every Explorer that comes after, so no icon of the program's own.
#include "ui/shell/quarnel_dlg.h"

namespace quarnel {

// The notification area reports double-clicks, and a double-click is what restores.
bool CCQuarnelDlg::HostReportsOnlySingleClicks() { return false; }

bool CCQuarnelDlg::UseOwnTrayItem() const { return false; }

void CCQuarnelDlg::CreateOwnTrayItem() {}

bool CCQuarnelDlg::OwnTrayItemRegistered() const { return false; }

void CCQuarnelDlg::ShowOwnTrayToolTip() {}

// The heap of Windows gives back freed pages by itself.
void CCQuarnelDlg::ReturnFreedMemory() {}

}  // namespace quarnel
