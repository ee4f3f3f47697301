// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui/controls/accessibility.h"
#include "ui/controls/skin_image.h"

namespace quarnel {

// A picture drawn at its own size from the control's top-left corner; the owner places and
// sizes the control, usually from PictureWidth and PictureHeight.
class CImageEx : public QWidget, public Readout {
 public:
  explicit CImageEx(QWidget* parent = nullptr);

  // A picture has no value; its accessible name says what it shows.
  QString ReadoutText() const override { return {}; }
  QAccessible::Role ReadoutRole() const override { return QAccessible::Graphic; }

  // Drawn turned by half a turn (a preview of a display mounted the other way up).
  void SetHalfTurn(bool halfTurn);
  bool HalfTurn() const { return halfTurn_; }

  // Replaces the picture (a missing or undecodable file leaves none, reported as 0 x 0);
  // does not move or resize the control.
  void SetImage(const QString& path, bool redraw);

  int PictureWidth() const { return width_; }
  int PictureHeight() const { return height_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SkinImage image_;
  int width_ = 0;
  int height_ = 0;
  bool halfTurn_ = false;
};

}  // namespace quarnel
