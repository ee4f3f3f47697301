// SPDX-License-Identifier: GPL-3.0-or-later
// The common shape of every skinned window, page and popup: an embedded background drawn
// 1:1, a window shape cut from its alpha, and a keyboard that never ends anything by
// accident. Pages derive from SkinnedPage<QWidget>, popups from SkinnedPage<QDialog>.
#pragma once

#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <type_traits>

#include "ui/controls/accessibility.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/region.h"
#include "ui/controls/skin.h"

namespace quarnel {

template <class Base = QWidget>
class SkinnedPage : public Base, public ControlContainer {
 public:
  // Loads the background `backgroundId`; without it the window paints nothing and keeps its
  // full rectangle.
  SkinnedPage(QWidget* parent, int backgroundId, Qt::WindowFlags flags = {})
      : Base(parent, flags), background_(SkinImage::Background(backgroundId)) {
    InstallControlAccessibility();
    // Everything is painted from the picture; nothing underneath needs erasing first.
    this->setAutoFillBackground(false);
    if (!background_.isNull()) this->setMask(BuildRegionFromAlpha(background_.plain()));
  }

  const QImage& background() const { return background_.plain(); }

  // A popup or window of its own is a dialog, a part of a window a panel.
  QAccessible::Role ContainerRole() const override {
    if constexpr (std::is_base_of_v<QDialog, Base>) return QAccessible::Dialog;
    return QAccessible::Pane;
  }

 protected:
  // A dialog-ending key reached the window; it has already been taken from the event.
  virtual void OnDialogEndingKey() {}

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (this->testAttribute(Qt::WA_TranslucentBackground)) {
      // On Wayland a mask cuts input only: what lies outside the picture must paint
      // transparent for the shape to show.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.fillRect(this->rect(), Qt::transparent);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    DrawBackground(painter, background_);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (IsDialogEndingKey(event->key())) {
      // The event stops here: it never reaches a window below, nor QDialog's own handling.
      event->accept();
      OnDialogEndingKey();
      return;
    }
    Base::keyPressEvent(event);
  }

 private:
  SkinImage background_;
};

}  // namespace quarnel
