// SPDX-License-Identifier: GPL-3.0-or-later
// What the skinned controls tell assistive technology. They paint themselves, so a screen
// reader sees only what these interfaces say: a button's name, role, checked state and
// press action; a display-only control's name with the value it shows, in words.
#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace quarnel {

// Implemented by the display-only controls (a value text, a bar, a gauge, a picture). The
// control's accessible name says what the value is ("CPU load"); assistive technology reads
// that name followed by ReadoutText. A measurement is text with its unit, never a range a
// reader would turn into a percentage.
class Readout {
 public:
  virtual ~Readout() = default;
  // What the control shows, as words: with its unit ("45 °C"), NoReadingText() for a value
  // no sensor gives, empty while nothing is shown.
  virtual QString ReadoutText() const = 0;
  virtual QAccessible::Role ReadoutRole() const = 0;
};

// Implemented by the skinned windows, pages and popups that hold controls.
class ControlContainer {
 public:
  virtual ~ControlContainer() = default;
  // What assistive technology is told the container is: a frame, a dialog, a panel.
  virtual QAccessible::Role ContainerRole() const = 0;
};

// Once per process, after the application object exists (the controls' constructors call
// it): the skinned controls' interfaces come before Qt's own, and a widget shown or hidden
// is told to assistive technology whole (see the visibility notice).
void InstallControlAccessibility();

// The name a readout reports: "<accessible name>: <value text>", either part alone when the
// other is empty.
QString ReadoutName(const QString& caption, const QString& valueText);

// "no reading": the value of a measurement no sensor gives, in the interface's language.
QString NoReadingText();

// The name assistive technology reads and the pointer's tooltip, one text for both; the
// description says what the name leaves out.
void NameControl(QWidget& control, const QString& name, const QString& description = {});

// The control only draws what a neighbour already says in words (a bar beside its value
// text): its container leaves it out of what assistive technology walks, and it sends no
// notices.
void ShowOnlyToSight(QWidget& control);
bool ShownOnlyToSight(const QWidget& control);

// A readout's value changed: listeners (a screen reader) are told, when there are any. A
// reader refreshes what it keeps of the name and speaks only for the control it is on.
void NotifyReadoutChanged(QWidget* control);

// A checkable button's state changed: a page tab also tells that it is (or is no longer) the
// selected one, which is what a reader says of tabs.
void NotifyCheckedChanged(QWidget& button);

// What the user just did with the button `control` has a result nothing else on the focus
// says (the display looked for again, found or not; the display's new turn): from now on it
// is the button's description, and a reader on the button speaks it when it changes.
void TellResultOnControl(QWidget& control, const QString& result);
// The result last told on `control`; empty when none was.
QString ToldResult(const QWidget& control);

}  // namespace quarnel
