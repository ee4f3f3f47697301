#include "ui/version_dlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/controls/button_ex.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/region.h"
#include "ui/controls/skin.h"

namespace quarnel {
namespace {

constexpr int kBackgroundId = 337;
constexpr QPoint kClosePlace{380, 9};

}  // namespace

CVersionDlg::CVersionDlg(QWidget* parent, const QString& skinFolder, const QRect& target)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  // The mask cuts only input on Wayland, so the corners must also paint transparent.
  setAttribute(Qt::WA_TranslucentBackground);
  resize(kWindowSize);
  background_ = LoadPngResource(kBackgroundId);
  setMask(BuildRegionFromAlpha(background_));

  close_ = new CButtonEx(this);
  close_->position = kClosePlace;
  close_->SetImages(skinFolder + QStringLiteral("Close.png"),
                    skinFolder + QStringLiteral("Close_P.png"),
                    skinFolder + QStringLiteral("Close_H.png"));
  connect(close_, &CButtonEx::clicked, this, &QDialog::accept);

  setGeometry(target);
}

void CVersionDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawBackground(painter, background_);
}

void CVersionDlg::keyPressEvent(QKeyEvent* event) {
  if (IsDialogEndingKey(event->key())) {
    // Ends this window only: the event stops here and never reaches the popup below.
    event->accept();
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace quarnel
