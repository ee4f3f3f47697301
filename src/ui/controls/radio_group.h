// SPDX-License-Identifier: GPL-3.0-or-later
// One choice of several, as the platform's radio buttons behave.
#pragma once

#include <QButtonGroup>
#include <QString>
#include <initializer_list>

namespace quarnel {

class CButtonEx;

// An exclusive group of skinned buttons. Tab enters it at the selected button (the first
// when none is) and leaves it at once; the arrow keys move within it, wrapping at the ends,
// and select the button they reach by pressing it, so the owner changes and stores the
// choice as for a click. Assistive technology reads each button as a radio button whose
// description names the group and its place in it ("Switching speed: 2 of 3"). The owner
// still sets the checked state.
class RadioGroup : public QButtonGroup {
 public:
  RadioGroup(QObject* owner, const QString& name, std::initializer_list<CButtonEx*> buttons);

  // The button Tab stops at: the selected one, or the first when none is.
  CButtonEx* TabStop() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowSelection();
  void Step(CButtonEx& from, int direction);
};

}  // namespace quarnel
