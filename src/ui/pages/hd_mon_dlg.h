// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor page: two temperature gauges and, for CPU and GPU, four bars with their value
// texts. The streaming session's worker fills it through the page's queued view.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/hid_device.h"
#include "monitor/monitor_engine.h"
#include "monitor/monitor_view.h"
#include "monitor/streaming_session.h"
#include "ui/controls/skinned_page.h"
#include "ui/layout/window_layout.h"

namespace quarnel {

class CSliderEx;
class CStaticEx;
class CStaticProgress;
class CHDMonDlg;

// The page's and its streaming session's options (the window hands the latter on).
struct MonitorPageOptions {
  // Ports probed after the ones sysfs lists (--port).
  std::vector<std::string> extraPorts;
  std::filesystem::path sysfsRoot = "/sys";
  // The HID display; hidapi when empty.
  std::function<std::unique_ptr<HidDevice>()> makeHid;
  // The worker starts this long after the page is created; never when zero or negative.
  std::chrono::milliseconds startDelay{2000};
  std::chrono::milliseconds interval{1000};
};

// A temperature gauge's latest state: a temperature, or absent (no celsius).
struct GaugeValue {
  std::optional<int> celsius;
  TemperatureUnit unit{};
};

// The latest value of each control of the monitor page, as the worker last set it; a
// control the worker did not set since the values were last taken has nothing.
struct MonitorValues {
  std::array<std::optional<std::int32_t>, kMonitorRowCount> bars{};
  std::array<std::optional<std::string>, kMonitorRowCount> labels{};
  // The row's value is no reading (its bar and label then have nothing).
  std::array<bool, kMonitorRowCount> absent{};
  std::array<std::optional<GaugeValue>, std::size(kGauges)> gauges{};
};

// The worker's view. It keeps only the latest value of each control. While the page is on
// screen, a cycle's values reach the page's thread in one queued call; while it is not (the
// window in the tray, another page shown) a cycle wakes that thread only when where the
// values go changed, since the tray's tooltip says it, and the page takes the values when it
// shows. A call still queued when the page goes is dropped with it.
class QueuedMonitorView : public MonitorView {
 public:
  explicit QueuedMonitorView(CHDMonDlg& page) : page_(page) {}
  void SetBar(MonitorRow row, std::int32_t value) override;
  void SetLabel(MonitorRow row, const std::string& text) override;
  void SetAbsent(MonitorRow row) override;
  void SetGauge(Gauge gauge, std::int32_t celsius, TemperatureUnit unit) override;
  void SetGaugeAbsent(Gauge gauge) override;
  void CycleDone(const CycleReport& report) override;
  bool TellsSends() const override { return false; }

  // UI thread: the page came on screen or left it.
  void SetShown(bool shown) { shown_ = shown; }
  // UI thread: the values set since the last call; the view keeps none of them.
  MonitorValues Take();
  // Where the values go; asked on the worker thread at the end of each cycle. Set before
  // the worker starts; nothing asked when empty.
  std::function<DisplayConnection()> connection;

 private:
  void Post();

  CHDMonDlg& page_;
  std::mutex mutex_;
  MonitorValues latest_;
  std::atomic<bool> shown_{false};
  // A call to the page is queued and has not started: later cycles' values go with it.
  std::atomic<bool> queued_{false};
  std::optional<DisplayConnection> lastConnection_;  // worker thread only
};

class CHDMonDlg : public SkinnedPage<> {
 public:
  static constexpr int kRowCount = static_cast<int>(kMonitorRowCount);
  static_assert(kRowCount == places::kMonitorRows, "a place for every bar");

  CHDMonDlg(QWidget* parent, MonitorPageOptions options = {});
  // The worker stops before the controls go.
  ~CHDMonDlg() override;

  // What the session's worker shows on this page.
  MonitorView& view() { return view_; }
  // Places the controls with the skin's pictures, then opens the session (not owned, and
  // outliving the page): the serial ports are scanned and the settings reach the worker,
  // which starts after the start delay.
  void InitMonitor(StreamingSession& session, const QString& skinFolder);

  MonitorEngine& engine() { return session_->engine(); }
  CSliderEx* bar(int row) const { return bars_.at(static_cast<std::size_t>(row)); }
  CStaticEx* label(int row) const { return labels_.at(static_cast<std::size_t>(row)); }
  CStaticProgress* gauge(Gauge which) const { return which == Gauge::kGpu ? gpuGauge_ : cpuGauge_; }

  // Where the values go, in the interface's language: the port of the first serial display
  // held, the HID display, or none.
  QString ConnectionText();
  // Looks at the links again (after a cycle, a rescan or a device notice) and tells
  // `onConnection` when the text changed.
  void RefreshConnection();
  std::function<void(const QString&)> onConnection;

  // UI thread only: hands the values the view keeps to the controls (the page shows, a
  // cycle is done while it is shown, or it is drawn without being shown).
  void ApplyPendingValues();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void StartWorker();
  void ApplyGauge(Gauge which, const GaugeValue& value);

  QueuedMonitorView view_;
  StreamingSession* session_ = nullptr;
  QTimer startTimer_;
  std::array<CSliderEx*, kRowCount> bars_{};
  std::array<CStaticEx*, kRowCount> labels_{};
  CStaticProgress* cpuGauge_ = nullptr;
  CStaticProgress* gpuGauge_ = nullptr;
  QString connection_;
};

}  // namespace quarnel
