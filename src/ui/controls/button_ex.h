// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QPixmap>
#include <QPoint>
#include <array>

#include "ui/controls/skin_image.h"

namespace quarnel {

// The push button of the skinned windows: one of three pictures (normal, pressed, hover),
// composed once into cached renderings so that every later repaint is one pixmap copy. The
// widget paints no background of its own, so picture transparency shows the parent beneath.
//
// A switch is a checkable button: its owner sets the checked state (a click never changes it
// by itself), the checked state shows the pressed look, and assistive technology reads the
// state. Enter and Space press the button only while it holds a focus the user moved to it
// (Tab, Shift+Tab); the focus mark is drawn exactly then.
class CButtonEx : public QAbstractButton {
 public:
  enum class Look { Normal = 0, Pressed = 1, Hover = 2 };
  // Where the press that led to the last click came from.
  enum class PressSource { kNone, kPointer, kKeyboard, kAssistive };

  explicit CButtonEx(QWidget* parent = nullptr);

  // Loads the three looks and moves the button to `position` with the normal picture's
  // size (0 x 0 when it is missing). Renderings already built keep showing the old pictures
  // until DiscardRenderings.
  void SetImages(const QString& normalPath, const QString& pressedPath, const QString& hoverPath);

  // Drops the cached renderings; the next paint composes them again from the pictures.
  void DiscardRenderings();

  // The look the last paint showed.
  Look CurrentLook() const { return current_; }

  QSize sizeHint() const override { return QSize(width_, height_); }

  PressSource LastPress() const { return lastPress_; }
  // The last click came from the mouse, so a pointer is there to follow.
  bool PressedByPointer() const { return lastPress_ == PressSource::kPointer; }
  // A press asked for by assistive technology: shown pressed for a moment, then clicked
  // from the event loop, never from inside the request (a modal popup would block it).
  void PressFromAssistiveTechnology();

  // A press from the keyboard the button itself did not receive (an arrow key in its radio
  // group): clicked as Space would.
  void PressFromKeyboard();

  // The focus mark is drawn and Enter or Space press the button.
  bool KeyboardFocused() const { return hasFocus() && keyboardFocus_; }

  // Set by the owner before SetImages; the top-left corner in the parent.
  QPoint position;
  // With checkDriven set, 0 shows normal and 1 pressed; other values keep the last look.
  int check = 0;
  // Shows the pressed look whatever the mouse does (as the checked state of a checkable
  // button does).
  bool heldDown = false;
  // Lets `check` alone pick the look.
  bool checkDriven = false;
  // What assistive technology is told the button is; by default a push button, or for a
  // checkable one a check box (a radio button in an exclusive group).
  QAccessible::Role accessibleRole = QAccessible::NoRole;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The owner decides the checked state in its click handler; only an exclusive group
  // handing the check on to another button unchecks this one.
  void nextCheckState() override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void BuildRenderings();
  Look ChooseLook() const;

  SkinImage normalImage_;
  SkinImage pressedImage_;
  SkinImage hoverImage_;
  std::array<QPixmap, 3> renderings_;
  // An index rather than a pointer into the renderings, so it stays valid across a rebuild.
  Look current_ = Look::Normal;
  int width_ = 0;
  int height_ = 0;
  bool hovering_ = false;
  // The user moved the focus here. Kept while the window is inactive, so the mark comes
  // back with the window; focus a window hands out on activation never sets it.
  bool keyboardFocus_ = false;
  bool renderingsBuilt_ = false;
  PressSource lastPress_ = PressSource::kNone;
};

}  // namespace quarnel
