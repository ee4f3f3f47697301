// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/accessibility.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QWidget>

#include "ui/controls/button_ex.h"

namespace quarnel {
namespace {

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
      case QAccessible::Description: return b->accessibleDescription();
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
    if (name == pressAction() || name == toggleAction()) return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }
};

class ReadoutAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  ReadoutAccessible(QWidget* widget, const Readout& readout)
      : QAccessibleWidget(widget, readout.ReadoutRole()), readout_(readout) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return ReadoutName(widget()->accessibleName(), readout_.ReadoutNow().text);
      case QAccessible::Value: return readout_.ReadoutNow().text;
      case QAccessible::Description: return widget()->accessibleDescription();
      default: return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface && readout_.ReadoutNow().value.has_value()) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QVariant currentValue() const override {
    const ReadoutValue now = readout_.ReadoutNow();
    return now.value ? QVariant(*now.value) : QVariant();
  }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return readout_.ReadoutNow().maximum; }
  QVariant minimumValue() const override { return readout_.ReadoutNow().minimum; }
  QVariant minimumStepSize() const override { return 0.0; }

 private:
  const Readout& readout_;
};

QAccessibleInterface* ControlAccessibleFactory(const QString&, QObject* object) {
  if (auto* button = dynamic_cast<CButtonEx*>(object)) return new ButtonAccessible(button);
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (auto* readout = dynamic_cast<Readout*>(object)) {
    return new ReadoutAccessible(widget, *readout);
  }
  return nullptr;
}

}  // namespace

void InstallControlAccessibility() {
  // Installed factories are asked last-installed first, so this one must follow the one
  // QApplication installs for Qt's own widgets.
  static const bool installed = [] {
    QAccessible::installFactory(&ControlAccessibleFactory);
    return true;
  }();
  (void)installed;
}

QString ReadoutName(const QString& caption, const QString& valueText) {
  if (caption.isEmpty()) return valueText;
  if (valueText.isEmpty()) return caption;
  return QCoreApplication::translate("Accessibility", "%1：%2").arg(caption, valueText);
}

void NameControl(QWidget& control, const QString& name, const QString& description) {
  control.setAccessibleName(name);
  control.setToolTip(name);
  control.setAccessibleDescription(description);
}

void NotifyReadoutChanged(QWidget* control) {
  if (control == nullptr || !QAccessible::isActive()) return;
  QAccessibleEvent nameChanged(control, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&nameChanged);
  const auto* readout = dynamic_cast<const Readout*>(control);
  if (readout == nullptr) return;
  if (const std::optional<double> value = readout->ReadoutNow().value) {
    QAccessibleValueChangeEvent valueChanged(control, *value);
    QAccessible::updateAccessibility(&valueChanged);
  }
}

}  // namespace quarnel
