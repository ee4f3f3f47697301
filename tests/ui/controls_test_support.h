// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace quarnel::test {

// One application for the whole test program; widgets need it before they are created.
inline QApplication& EnsureApp() {
  static int argc = 1;
  static char name[] = "controls_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline QImage SolidImage(int width, int height, QRgb argb) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor::fromRgba(argb));
  return image;
}

inline QString SavePng(const QImage& image, const QString& path) {
  image.save(path, "PNG");
  return path;
}

inline bool Near(QRgb a, QRgb b, int tolerance = 2) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A fixture whose widgets may be members: the application exists before they are built.
class WithApp : public ::testing::Test {
 protected:
  WithApp() { EnsureApp(); }
};

// A parent that paints a flat dark field, standing in for a page's background picture.
class Backdrop : public QWidget {
 public:
  static constexpr QRgb kColor = 0xFF2B2F3F;
  explicit Backdrop(int width, int height) { resize(width, height); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromRgba(kColor));
  }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++count;
    }
    return false;
  }
};

}  // namespace quarnel::test
