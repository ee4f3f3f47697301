/*
 * Paints a page from its embedded background picture, cuts the widget's mask from that picture's
 * alpha, and swallows the keys that would end a dialog.
 */
#include "ui/skinned_page.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/controls/dialog_keys.h"
#include "ui/controls/region.h"
#include "ui/controls/skin.h"

namespace quarnel {

SkinnedPage::SkinnedPage(QWidget* parent, int backgroundId)
    : QWidget(parent), background_(LoadPngResource(backgroundId)) {
  // Everything is painted from the picture; nothing underneath needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(false);
  if (!background_.isNull()) setMask(BuildRegionFromAlpha(background_));
}

void SkinnedPage::paintEvent(QPaintEvent*) {
  if (background_.isNull()) return;
  QPainter painter(this);
  DrawBackground(painter, background_);
}

void SkinnedPage::keyPressEvent(QKeyEvent* event) {
  // Accepted here so the key stops at the page and ends nothing above it.
  if (IsDialogEndingKey(event->key())) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quarnel
