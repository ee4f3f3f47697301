// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/version_dlg.h"

#include <QCoreApplication>

#include "ui/controls/accessibility.h"
#include "ui/controls/button_ex.h"
#include "ui/layout/version.h"

namespace quarnel {
namespace {

constexpr int kBackgroundId = 337;

}  // namespace

CVersionDlg::CVersionDlg(QWidget* parent, const QString& skinFolder, const QRect& target)
    : SkinnedPage(parent, kBackgroundId, Qt::Dialog | Qt::FramelessWindowHint) {
  // The mask cuts only input on Wayland, so the corners must also paint transparent.
  setAttribute(Qt::WA_TranslucentBackground);
  resize(kWindowSize);

  close_ = new CButtonEx(this);
  close_->position = places::kVersionClose;
  close_->SetImages(skinFolder + QStringLiteral("Close.png"),
                    skinFolder + QStringLiteral("Close_P.png"),
                    skinFolder + QStringLiteral("Close_H.png"));
  connect(close_, &CButtonEx::clicked, this, &QDialog::accept);
  NameControl(*close_, QCoreApplication::translate("CVersionDlg", "关闭"));

  // The version is a picture; assistive technology gets it as text.
  setWindowTitle(QCoreApplication::translate("CVersionDlg", "版本信息"));
  setAccessibleName(windowTitle());
  // The copyright line as said aloud: the picture's "©" beside the word would be read twice.
  setAccessibleDescription(
      QCoreApplication::translate("CVersionDlg", "版本 %1。%2")
          .arg(QLatin1String(kVersionText),
               QCoreApplication::translate("CVersionDlg", "版权 2026 Quarnel。保留所有权利。")));
  // The focus starts on the window itself: Enter and Escape close it, Tab reaches the button.
  setFocusPolicy(Qt::ClickFocus);
  setFocus(Qt::OtherFocusReason);

  setGeometry(target);
}

}  // namespace quarnel
