// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/bridge_notice.h"

#include <QAccessible>
#include <QWidget>

namespace quarnel {

// UI Automation clients ask whether an element is off screen when they meet it; Qt's own
// show and hide notices are the whole change there.
void NoticeVisibility(QWidget&, bool) {}

// A UI Automation client asks for the new text when told of the change.
void NoticeDescription(QWidget& widget, const QString&) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent described(&widget, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&described);
}

}  // namespace quarnel
