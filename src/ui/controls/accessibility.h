// SPDX-License-Identifier: GPL-3.0-or-later
// What the skinned controls tell assistive technology. They paint themselves, so a screen
// reader sees only what these interfaces say: a button's name, role, checked state and
// press action; a display-only control's name with the value it shows, and the value itself.
#pragma once

#include <QAccessible>
#include <QString>
#include <optional>

class QWidget;

namespace quarnel {

// What a display-only control (a value text, a bar, a gauge, a picture) shows right now.
struct ReadoutValue {
  QString text;                 // as shown, with its unit; empty while nothing is shown
  std::optional<double> value;  // the number behind it, when there is one
  double minimum = 0.0;
  double maximum = 0.0;
};

// Implemented by the display-only controls. The control's accessible name says what the
// value is ("CPU load"); assistive technology reads that name followed by ReadoutNow's
// text, and the number through the value interface.
class Readout {
 public:
  virtual ~Readout() = default;
  virtual ReadoutValue ReadoutNow() const = 0;
  virtual QAccessible::Role ReadoutRole() const = 0;
};

// Once per process, after the application object exists (the controls' constructors call
// it): the skinned controls' interfaces come before Qt's own.
void InstallControlAccessibility();

// The name a readout reports: "<accessible name>: <value text>", either part alone when the
// other is empty.
QString ReadoutName(const QString& caption, const QString& valueText);

// The name assistive technology reads and the pointer's tooltip, one text for both; the
// description says what the name leaves out.
void NameControl(QWidget& control, const QString& name, const QString& description = {});

// A readout's value changed: listeners (a screen reader) are told, when there are any.
void NotifyReadoutChanged(QWidget* control);

}  // namespace quarnel
