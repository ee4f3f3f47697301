// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>

#include "catalog/gauge.h"
#include "catalog/temperature_unit.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/skin_image.h"

namespace quarnel {

// The round temperature gauge: a background picture, a track ring, a value arc from 12
// o'clock whose sweep follows the Celsius value (100 fills the ring), the value in the
// chosen unit, the unit symbol and the caption "CPU" or "GPU".
class CStaticProgress : public QWidget, public Readout {
 public:
  explicit CStaticProgress(QWidget* parent = nullptr);

  // The temperature with its unit ("45 °C"), or "no reading" for an absent one.
  QString ReadoutText() const override;
  QAccessible::Role ReadoutRole() const override { return QAccessible::StaticText; }

  // Value 33 pt bold, caption 14 pt, unit 12 pt bold. A family that is not installed
  // leaves the gauge without text.
  void SetFonts(const QString& family);

  // Loads the background and moves the gauge to `position` with the picture's size.
  void SetImage(const QString& path);

  // `which` gives the caption. value: whole degrees Celsius, shown in Fahrenheit or Celsius
  // as ShowsFahrenheit(unit) says.
  void SetTemperature(Gauge which, int value, TemperatureUnit unit);
  // No temperature was ever found: "--" and an empty ring.
  void SetAbsent(Gauge which);

  int Sweep() const { return sweep_; }
  QString ValueText() const { return valueText_; }
  QString UnitSymbol() const { return unitSymbol_; }
  QString Caption() const { return caption_; }
  QPointF ValueOrigin() const { return valueOrigin_; }
  QPointF UnitOrigin() const { return unitOrigin_; }
  bool HasFonts() const { return !family_.isEmpty(); }

  // Set by the owner before SetImage; the top-left corner in the parent.
  QPoint position;

  static constexpr QRgb kTrackColor = 0xFF454F66;
  static constexpr QRgb kValueColor = 0xFF57B1E3;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SkinImage image_;
  int lastValue_ = -1;
  std::optional<TemperatureUnit> lastUnit_;
  int sweep_ = 0;
  QString family_;
  QPointF valueOrigin_;
  QPointF unitOrigin_;
  QString caption_;
  QString valueText_;
  QString unitSymbol_;
};

}  // namespace quarnel
