#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPoint>
#include <array>

#include "ui/controls/skin_image.h"

namespace quarnel {

// The push button of the skinned windows: one of three pictures (normal, pressed, hover),
// composed once into cached renderings so that every later repaint is one pixmap copy. The
// widget paints no background of its own, so picture transparency shows the parent beneath.
class CButtonEx : public QAbstractButton {
 public:
  enum class Look { Normal = 0, Pressed = 1, Hover = 2 };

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

  // True when the last press came from the keyboard (Space, Enter) rather than the mouse.
  bool PressedByKey() const { return pressedByKey_; }

  // Set by the owner before SetImages; the top-left corner in the parent.
  QPoint position;
  // With checkDriven set, 0 shows normal and 1 pressed; other values keep the last look.
  int check = 0;
  // Shows the pressed look whatever the mouse does.
  bool heldDown = false;
  // Lets `check` alone pick the look.
  bool checkDriven = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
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
  // Focus reached by the keyboard is shown; focus a window hands out on activation is not.
  bool showFocus_ = false;
  bool renderingsBuilt_ = false;
  bool pressedByKey_ = false;
};

}  // namespace quarnel
