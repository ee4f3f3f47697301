// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QWidget>

#include "ui/controls/accessibility.h"
#include "ui/controls/skin_image.h"

namespace quarnel {

// The level bar: a track picture with a fill picture squeezed over it from the left, as
// wide as the value's share of the range. Display only.
class CSliderEx : public QWidget, public Readout {
 public:
  explicit CSliderEx(QWidget* parent = nullptr);

  // The value as a number, "no reading" while absent; nothing until a first value is
  // accepted. A level, not a progress: never read as a percentage.
  QString ReadoutText() const override;
  QAccessible::Role ReadoutRole() const override { return QAccessible::StaticText; }

  // Both ends included. Set before the first SetValue.
  void SetRange(int minimum, int maximum);

  // With a non-empty track path, loads track and fill and takes the track's size at
  // `position`; a non-empty third path is loaded and kept, never drawn.
  void SetImages(const QString& trackPath, const QString& fillPath, const QString& thirdPath);

  // Values outside the range, and the value already shown, leave the bar as it was.
  void SetValue(int value);
  // No sensor gives the value: an empty bar that reads "no reading", never a 0 that looks
  // measured. The next value in range is shown whatever it is.
  void SetAbsent();
  bool Absent() const { return absent_; }

  int FillWidth() const { return fillWidth_; }
  int LastValue() const { return lastValue_; }

  // Set by the owner before SetImages; the top-left corner in the parent.
  QPoint position;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SkinImage track_;
  SkinImage fill_;
  SkinImage third_;
  int minimum_ = 0;
  int maximum_ = 0;
  int fillWidth_ = 0;
  int lastValue_ = 0;
  bool hasValue_ = false;
  bool absent_ = false;
};

}  // namespace quarnel
