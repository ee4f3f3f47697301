// SPDX-License-Identifier: GPL-3.0-or-later
// What the monitor worker shows. The tray application implements it by queuing every
// update to its UI thread; quarneld prints a line per cycle or nothing.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

#include "catalog/display_metrics.h"
#include "catalog/gauge.h"
#include "catalog/sensor_cycle.h"
#include "catalog/sensor_snapshot.h"
#include "settings/app_settings.h"

namespace quarnel {

// A bar and label row of the monitor page, bar k with label k: a value with a bar, by its
// place in kBarMetrics.
enum class MonitorRow : int {};

constexpr MonitorRow MonitorRowOf(const DisplayMetric& metric) {
  return MonitorRow{static_cast<int>(BarRow(metric))};
}
// The row of the value a snapshot member feeds; it must have a bar.
constexpr MonitorRow MonitorRowOf(SnapshotValue value) {
  return MonitorRowOf(kDisplayMetrics[MetricIndex(value)]);
}

struct CycleReport {
  SensorSnapshot snapshot;
  // What went to the display this cycle, in words ("" for nothing); always "" for a view
  // that does not tell it (MonitorView::TellsSends).
  std::string sent;
  // Per field of kSensorFields, in its order: whether a sensor gave the value (an absent
  // value's 0 in the snapshot is no reading).
  std::array<bool, std::size(kSensorFields)> found{};
};

// Called on the worker thread. Implementations must not block for long: the cycle waits.
class MonitorView {
 public:
  virtual ~MonitorView() = default;
  virtual void SetBar(MonitorRow row, std::int32_t value) = 0;
  virtual void SetLabel(MonitorRow row, const std::string& text) = 0;
  virtual void SetGauge(Gauge gauge, std::int32_t celsius, TemperatureUnit unit) = 0;
  // The row's value was never found: an empty bar and "--" rather than a zero reading.
  virtual void SetAbsent(MonitorRow row) {
    SetBar(row, 0);
    SetLabel(row, "--");
  }
  // The processor's or graphics card's temperature was never found.
  virtual void SetGaugeAbsent(Gauge /*gauge*/) {}
  virtual void CycleDone(const CycleReport& /*report*/) {}
  // False for a view without bars, labels and gauges: the worker then spends nothing on
  // them (formatting the labels was the largest part of a cycle's own work).
  virtual bool ShowsControls() const { return true; }
  // False for a view that never reads CycleReport::sent: the worker then does not put the
  // frame it sent into words each cycle.
  virtual bool TellsSends() const { return true; }
};

// A view that shows nothing (quarneld without --verbose).
class NullMonitorView : public MonitorView {
 public:
  void SetBar(MonitorRow, std::int32_t) override {}
  void SetLabel(MonitorRow, const std::string&) override {}
  void SetGauge(Gauge, std::int32_t, TemperatureUnit) override {}
  bool ShowsControls() const override { return false; }
  bool TellsSends() const override { return false; }
};

}  // namespace quarnel
