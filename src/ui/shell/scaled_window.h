// SPDX-License-Identifier: GPL-3.0-or-later
// A frameless top-level window showing another top-level window shrunk as a whole, for
// screens smaller than that window. Qt cannot scale a single window below its device pixel
// ratio of 1, so the window is embedded in a graphics view whose transform shrinks it; its
// mouse, keyboard, focus and tooltips go through the embedding.
#pragma once

#include <QGraphicsView>
#include <QRegion>

class QGraphicsProxyWidget;
class QGraphicsScene;

namespace quarnel {

class ScaledWindowHost : public QGraphicsView {
 public:
  // `window` has no parent and keeps its own size; `shape` is its mask (empty for none).
  // Windows it opens (menus, dialogs) stay windows of their own at their usual size.
  ScaledWindowHost(QWidget& window, double scale, const QRegion& shape);
  // Gives `window` back, unembedded and hidden, to its owner.
  ~ScaledWindowHost() override;

  ScaledWindowHost(const ScaledWindowHost&) = delete;
  ScaledWindowHost& operator=(const ScaledWindowHost&) = delete;

  double scale() const { return scale_; }
  QGraphicsProxyWidget* proxy() const { return proxy_; }
  // Gives the hidden window's window-system window and buffers back; show() makes new ones.
  void ReleaseWindow() { destroy(); }

 protected:
  // The desktop closing this window closes the embedded one, which decides.
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget& window_;
  double scale_;
  QGraphicsScene* scene_;
  QGraphicsProxyWidget* proxy_;
};

}  // namespace quarnel
