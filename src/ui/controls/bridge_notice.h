// SPDX-License-Identifier: GPL-3.0-or-later
// What Qt's accessibility bridge leaves out of its notices, told on each platform: a widget
// shown or hidden as a whole, and a description's new text.
#pragma once

class QString;
class QWidget;

namespace quarnel {

// `widget` was just shown (visible) or hidden: assistive technology learns that it and each
// descendant it takes along are now visible and showing, or neither. A reader that keeps
// what it once learnt of an object (Orca does) otherwise keeps a page it first met hidden
// as invisible for good, whatever is shown later. One implementation per platform: Qt's own
// notice says everything on some, only "showing" on others.
void NoticeVisibility(QWidget& widget, bool visible);

// The description of `widget` is now `description`: assistive technology is told the text
// itself, which a reader on the widget speaks. Qt's bridge on AT-SPI tells only that a
// description changed, and a reader (Orca) speaks what the notice carries.
void NoticeDescription(QWidget& widget, const QString& description);

}  // namespace quarnel
