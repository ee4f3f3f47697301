// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBrush>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

#include "ui/controls/accessibility.h"

namespace quarnel {

// One line of text over the parent's background, without a box: never wrapped, cut off at
// the label's edges. Repaints only when the text changes.
class CStaticEx : public QWidget, public Readout {
 public:
  explicit CStaticEx(QWidget* parent = nullptr);

  // The whole text, never shortened, or what stands for it in words.
  QString ReadoutText() const override { return spoken_.isEmpty() ? text_ : spoken_; }
  QAccessible::Role ReadoutRole() const override { return QAccessible::StaticText; }

  // Regular style, size in points. A family that is not installed (or a size that is not
  // positive) leaves the label without a font, and so without text.
  void SetFont(const QString& family, double points);
  void SetBrush(const QBrush& brush) { brush_ = brush; }

  // Stores the text; repaints at once when it differs from the text last shown. `spoken`,
  // when given, is what assistive technology reads in its place (the words for a sign such
  // as "--").
  void SetText(const QString& text, const QString& spoken = {});
  QString Text() const { return text_; }

  bool HasFont() const { return font_.has_value(); }

  // With elide set, a text wider than the label ends in "…" where the label ends, and the
  // whole text is the label's tooltip.
  void SetElide(bool elide);
  // The text as the label draws it.
  QString DrawnText() const;

  // Where the text's line box starts, in label pixels; TextAlign 2 recomputes originX at
  // each paint so the text ends at the right edge.
  float originX = 0.0f;
  float originY = 0.0f;
  int layoutWidth = 0;
  int layoutHeight = 0;
  int TextAlign = 2;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont CurrentFont() const;
  void UpdateToolTip();

  bool elide_ = false;
  std::optional<QFont> font_;
  double points_ = 0.0;
  std::optional<QBrush> brush_;
  QString text_;
  QString spoken_;
  QString shownText_;
};

}  // namespace quarnel
