// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/radio_group.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "ui/controls/button_ex.h"

namespace quarnel {

RadioGroup::RadioGroup(QObject* owner, const QString& name,
                       std::initializer_list<CButtonEx*> buttons)
    : QButtonGroup(owner) {
  setExclusive(true);
  const int count = static_cast<int>(buttons.size());
  int place = 0;
  for (CButtonEx* button : buttons) {
    ++place;
    addButton(button);
    button->setCheckable(true);
    button->installEventFilter(this);
    button->setAccessibleDescription(
        QCoreApplication::translate("Accessibility", "%1：第 %2 项，共 %3 项")
            .arg(name)
            .arg(place)
            .arg(count));
  }
  connect(this, &QButtonGroup::buttonToggled, this, [this] { FollowSelection(); });
  FollowSelection();
}

CButtonEx* RadioGroup::TabStop() const {
  if (auto* selected = static_cast<CButtonEx*>(checkedButton())) return selected;
  const QList<QAbstractButton*> all = buttons();
  return all.isEmpty() ? nullptr : static_cast<CButtonEx*>(all.first());
}

void RadioGroup::FollowSelection() {
  // Only the tab stop takes Tab; the others are reached with the arrows, which hand the
  // focus on themselves.
  const CButtonEx* stop = TabStop();
  for (QAbstractButton* button : buttons()) {
    button->setFocusPolicy(button == stop ? Qt::TabFocus : Qt::NoFocus);
  }
}

void RadioGroup::Step(CButtonEx& from, int direction) {
  const QList<QAbstractButton*> all = buttons();
  const auto count = static_cast<int>(all.size());
  const auto start = static_cast<int>(all.indexOf(&from));
  for (int i = 1; i < count; ++i) {
    auto* next = static_cast<CButtonEx*>(all.at(((start + direction * i) % count + count) % count));
    if (!next->isEnabled() || next->isHidden()) continue;
    // Selected first, so a reader meets the button already chosen when the focus comes.
    next->PressFromKeyboard();
    next->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return;
  }
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event) {
  auto* button = dynamic_cast<CButtonEx*>(watched);
  if (button == nullptr || !buttons().contains(button)) return false;
  if (event->type() == QEvent::FocusIn) {
    // Qt makes the button that took the focus the group's tab stop; a focus given to
    // another than the selected one (by assistive technology) must not move the stop.
    const auto follow = [this] { FollowSelection(); };
    QMetaObject::invokeMethod(this, follow, Qt::QueuedConnection);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  // A focus the window handed out is no choice of the user's: the button ignores the key.
  if (!button->KeyboardFocused()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  int direction = 0;
  switch (key->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down: direction = 1; break;
    case Qt::Key_Left:
    case Qt::Key_Up: direction = -1; break;
    default: return false;
  }
  if (button->layoutDirection() == Qt::RightToLeft &&
      (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
    direction = -direction;
  }
  Step(*button, direction);
  return true;
}

}  // namespace quarnel
