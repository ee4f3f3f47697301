// SPDX-License-Identifier: GPL-3.0-or-later
// A widget shown or hidden, told to assistive technology as a whole.
#pragma once

class QWidget;

namespace quarnel {

// `widget` was just shown (visible) or hidden: assistive technology learns that it and each
// descendant it takes along are now visible and showing, or neither. A reader that keeps
// what it once learnt of an object (Orca does) otherwise keeps a page it first met hidden
// as invisible for good, whatever is shown later. One implementation per platform: Qt's own
// notice says everything on some, only "showing" on others.
void NoticeVisibility(QWidget& widget, bool visible);

}  // namespace quarnel
