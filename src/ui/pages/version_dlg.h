// SPDX-License-Identifier: GPL-3.0-or-later
// The version window: a picture of the program's version with a close button.
#pragma once

#include <QRect>
#include <QString>

#include "ui/controls/skinned_page.h"
#include "ui/layout/window_layout.h"

namespace quarnel {

class CButtonEx;

class CVersionDlg : public SkinnedPage<QDialog> {
 public:
  static constexpr QSize kWindowSize = places::kVersionWindow;

  // `target` is where the window goes, in screen pixels.
  CVersionDlg(QWidget* parent, const QString& skinFolder, const QRect& target);

  CButtonEx* closeButton() const { return close_; }

 protected:
  // Ends this window only: the key never reaches the popup below.
  void OnDialogEndingKey() override { accept(); }

 private:
  CButtonEx* close_ = nullptr;
};

}  // namespace quarnel
