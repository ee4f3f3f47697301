// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/accessibility.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "ui/controls/bridge_notice.h"
#include "ui/controls/button_ex.h"

namespace quarnel {
namespace {

constexpr char kShownOnlyToSight[] = "quarnelShownOnlyToSight";
// The result TellResultOnControl last told, read as the button's description.
constexpr char kToldResult[] = "quarnelToldResult";

class ButtonAccessible : public QAccessibleWidget {
 public:
  explicit ButtonAccessible(CButtonEx* button) : QAccessibleWidget(button, QAccessible::Button) {}

  CButtonEx* button() const { return static_cast<CButtonEx*>(object()); }

  QAccessible::Role role() const override {
    const CButtonEx* b = button();
    if (b->accessibleRole != QAccessible::NoRole) return b->accessibleRole;
    if (!b->isCheckable()) return QAccessible::Button;
    const QButtonGroup* group = b->group();
    return group != nullptr && group->exclusive() ? QAccessible::RadioButton
                                                  : QAccessible::CheckBox;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const CButtonEx* b = button();
    state.pressed = b->isDown();
    // A choice the Tab key passes over is still reached with the arrow keys.
    state.focusable = b->isEnabled();
    if (b->isCheckable()) {
      state.checkable = true;
      state.checked = b->isChecked();
      if (role() == QAccessible::PageTab) {
        state.selectable = true;
        state.selected = b->isChecked();
      }
    }
    return state;
  }

  QString text(QAccessible::Text t) const override {
    const CButtonEx* b = button();
    switch (t) {
      case QAccessible::Name:
        return b->accessibleName().isEmpty() ? b->toolTip() : b->accessibleName();
      case QAccessible::Description: {
        const QVariant result = b->property(kToldResult);
        return result.isValid() ? result.toString() : b->accessibleDescription();
      }
      default: return QAccessibleWidget::text(t);
    }
  }

  QStringList actionNames() const override {
    QStringList names;
    if (button()->isEnabled()) {
      names << (button()->isCheckable() ? toggleAction() : pressAction());
    }
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    // Toggling goes through the click as well: the owner, not Qt, changes the state, and
    // writes and applies it as it does for a mouse or keyboard press.
    if (name == pressAction() || name == toggleAction()) {
      button()->PressFromAssistiveTechnology();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction() || name == toggleAction()) {
      // Read out with the rest of the button, so in the interface's language.
      return {QCoreApplication::translate("Accessibility", "空格键")};
    }
    return QAccessibleWidget::keyBindingsForAction(name);
  }
};

// A display-only control: its name with the value in words, and nothing a reader would
// turn into a percentage (no value range).
class ReadoutAccessible : public QAccessibleWidget {
 public:
  ReadoutAccessible(QWidget* widget, const Readout& readout)
      : QAccessibleWidget(widget, readout.ReadoutRole()), readout_(readout) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return ReadoutName(widget()->accessibleName(), readout_.ReadoutText());
      case QAccessible::Value: return readout_.ReadoutText();
      case QAccessible::Description: return widget()->accessibleDescription();
      default: return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
  }

 private:
  const Readout& readout_;
};

// The child widgets a container shows assistive technology, in their order.
QList<QWidget*> ReadableChildren(const QWidget& container) {
  QList<QWidget*> children;
  for (QObject* object : container.children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child != nullptr && !child->isWindow() && !ShownOnlyToSight(*child)) children << child;
  }
  return children;
}

// A skinned window, page or popup: its role, and its children less those that only draw.
class ContainerAccessible : public QAccessibleWidget {
 public:
  ContainerAccessible(QWidget* widget, const ControlContainer& container)
      : QAccessibleWidget(widget, container.ContainerRole()) {}

  int childCount() const override { return static_cast<int>(ReadableChildren(*widget()).size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = ReadableChildren(*widget());
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    auto* widget = qobject_cast<QWidget*>(child->object());
    return widget == nullptr ? -1
                             : static_cast<int>(ReadableChildren(*this->widget()).indexOf(widget));
  }
};

QAccessibleInterface* ControlAccessibleFactory(const QString&, QObject* object) {
  if (auto* button = dynamic_cast<CButtonEx*>(object)) return new ButtonAccessible(button);
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (auto* readout = dynamic_cast<Readout*>(object)) {
    return new ReadoutAccessible(widget, *readout);
  }
  if (auto* container = dynamic_cast<ControlContainer*>(object)) {
    return new ContainerAccessible(widget, *container);
  }
  return nullptr;
}

// Sees every widget shown or hidden by the program (not by its window's coming and going),
// after the change.
class VisibilityWatch : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShowToParent || type == QEvent::HideToParent) && watched->isWidgetType() &&
        QAccessible::isActive()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (!ShownOnlyToSight(*widget)) NoticeVisibility(*widget, type == QEvent::ShowToParent);
    }
    return false;
  }
};

}  // namespace

void InstallControlAccessibility() {
  // Installed factories are asked last-installed first, so this one must follow the one
  // QApplication installs for Qt's own widgets.
  static const bool installed = [] {
    QAccessible::installFactory(&ControlAccessibleFactory);
    QCoreApplication::instance()->installEventFilter(
        new VisibilityWatch(QCoreApplication::instance()));
    return true;
  }();
  (void)installed;
}

QString ReadoutName(const QString& caption, const QString& valueText) {
  if (caption.isEmpty()) return valueText;
  if (valueText.isEmpty()) return caption;
  return QCoreApplication::translate("Accessibility", "%1：%2").arg(caption, valueText);
}

QString NoReadingText() { return QCoreApplication::translate("Accessibility", "无读数"); }

void NameControl(QWidget& control, const QString& name, const QString& description) {
  control.setAccessibleName(name);
  control.setToolTip(name);
  control.setAccessibleDescription(description);
}

void ShowOnlyToSight(QWidget& control) { control.setProperty(kShownOnlyToSight, true); }

bool ShownOnlyToSight(const QWidget& control) {
  return control.property(kShownOnlyToSight).toBool();
}

void NotifyReadoutChanged(QWidget* control) {
  if (control == nullptr || !QAccessible::isActive() || ShownOnlyToSight(*control)) return;
  // A reader drops the name it keeps and asks again when it next reads the control; it
  // speaks a name change only for the control it is on, so values changing elsewhere stay
  // silent.
  QAccessibleEvent nameChanged(control, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&nameChanged);
}

void NotifyCheckedChanged(QWidget& button) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
  if (face == nullptr || face->role() != QAccessible::PageTab) return;
  // Said as "selected" (on and off) from the tab's state now.
  QAccessibleEvent selection(&button, QAccessible::Selection);
  QAccessible::updateAccessibility(&selection);
}

void TellResultOnControl(QWidget& control, const QString& result) {
  const QVariant told = control.property(kToldResult);
  if (told.isValid() && told.toString() == result) return;
  // Kept beside the widget's own description, whose setter would send Qt's notice without
  // the text.
  control.setProperty(kToldResult, result);
  NoticeDescription(control, result);
}

QString ToldResult(const QWidget& control) { return control.property(kToldResult).toString(); }

}  // namespace quarnel
