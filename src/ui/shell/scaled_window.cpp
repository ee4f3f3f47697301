// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/scaled_window.h"

#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPainter>
#include <QTransform>

#include "ui/shell/window_fit.h"

namespace quarnel {

ScaledWindowHost::ScaledWindowHost(QWidget& window, double scale, const QRegion& shape)
    : QGraphicsView(static_cast<QWidget*>(nullptr)),
      window_(window),
      scale_(scale),
      scene_(new QGraphicsScene(this)),
      proxy_(nullptr) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(window.windowTitle());
  setWindowIcon(window.windowIcon());
  // Outside the shape the desktop shows through, as it does around the window itself.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  viewport()->setAutoFillBackground(false);
  setFrameShape(QFrame::NoFrame);
  setBackgroundBrush(Qt::NoBrush);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                 QPainter::TextAntialiasing);

  // Menus and dialogs the window opens would otherwise be drawn inside this view, shrunk and
  // cut off at its edges.
  window.setWindowFlag(Qt::BypassGraphicsProxyWidget);
  scene_->setBackgroundBrush(Qt::NoBrush);
  proxy_ = scene_->addWidget(&window);
  window.show();
  const QSize size = window.size();
  scene_->setSceneRect(0, 0, size.width(), size.height());
  setScene(scene_);
  setTransform(QTransform::fromScale(scale, scale));
  setFixedSize(ScaledWindowSize(size, scale));
  if (!shape.isEmpty()) setMask(ScaledShape(shape, scale));
  // Keys go to the embedded window from the start; its focus stays where it keeps it (on
  // itself, until the user moves it with Tab).
  scene_->setFocusItem(proxy_);
}

ScaledWindowHost::~ScaledWindowHost() {
  // The proxy would otherwise delete the window it holds.
  window_.hide();
  proxy_->setWidget(nullptr);
}

void ScaledWindowHost::closeEvent(QCloseEvent* event) { event->setAccepted(window_.close()); }

}  // namespace quarnel
