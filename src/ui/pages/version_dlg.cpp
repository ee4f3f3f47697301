#include "ui/pages/version_dlg.h"

#include "ui/controls/button_ex.h"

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

  setGeometry(target);
}

}  // namespace quarnel
