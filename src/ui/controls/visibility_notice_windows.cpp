// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/visibility_notice.h"

namespace quarnel {

// UI Automation clients ask whether an element is off screen when they meet it; Qt's own
// show and hide notices are the whole change there.
void NoticeVisibility(QWidget&, bool) {}

}  // namespace quarnel
