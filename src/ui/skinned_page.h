// The common shape of the main window's pages: an embedded background drawn 1:1, a window
// shape cut from its alpha, and a keyboard that never ends anything.
#pragma once

#include <QImage>
#include <QWidget>

namespace quarnel {

class SkinnedPage : public QWidget {
 public:
  // Loads the background `backgroundId`; without it the page paints nothing and keeps its
  // full rectangle.
  SkinnedPage(QWidget* parent, int backgroundId);

  const QImage& background() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QImage background_;
};

}  // namespace quarnel
