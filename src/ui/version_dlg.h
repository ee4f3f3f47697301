// The version window: a picture of the program's version with a close button.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>

namespace quarnel {

class CButtonEx;

class CVersionDlg : public QDialog {
 public:
  static constexpr QSize kWindowSize{480, 261};

  // `target` is where the window goes, in screen pixels.
  CVersionDlg(QWidget* parent, const QString& skinFolder, const QRect& target);

  CButtonEx* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CButtonEx* close_ = nullptr;
  QImage background_;
};

}  // namespace quarnel
