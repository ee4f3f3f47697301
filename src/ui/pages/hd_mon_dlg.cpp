// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/hd_mon_dlg.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "catalog/display_metrics.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/skin_font.h"
#include "ui/controls/slider_ex.h"
#include "ui/controls/static_ex.h"
#include "ui/controls/static_progress.h"

namespace quarnel {
namespace {

// Skin background number handed to SkinnedPage.
constexpr int kBackgroundId = 334;

constexpr double kLabelPoints = 11.0;

// A group's temperature, which its gauge shows, by the metric table's name.
QString TemperatureName(MetricGroup group) {
  // Takes the first temperature metric of the group in table order; with none, the gauge gets an
  // empty accessible name.
  for (const DisplayMetric& metric : kDisplayMetrics) {
    if (metric.temperature && metric.group == group) {
      return QCoreApplication::translate(kMetricNameContext, metric.name);
    }
  }
  return {};
}

}  // namespace

// Worker thread. A fresh bar value also clears the row's absent mark, so a row that comes back
// shows its value at the next apply.
void QueuedMonitorView::SetBar(MonitorRow row, std::int32_t value) {
  std::lock_guard lock(mutex_);
  latest_.bars.at(static_cast<std::size_t>(row)) = value;
  latest_.absent.at(static_cast<std::size_t>(row)) = false;
}

// Drops any bar or label stored earlier since the last Take, so the apply shows only the dash.
void QueuedMonitorView::SetAbsent(MonitorRow row) {
  std::lock_guard lock(mutex_);
  const auto i = static_cast<std::size_t>(row);
  latest_.bars.at(i).reset();
  latest_.labels.at(i).reset();
  latest_.absent.at(i) = true;
}

// Leaves the absent mark alone: after SetAbsent then SetLabel on one row, the label is stored but
// ApplyPendingValues skips it and shows "--".
void QueuedMonitorView::SetLabel(MonitorRow row, const std::string& text) {
  std::lock_guard lock(mutex_);
  latest_.labels.at(static_cast<std::size_t>(row)) = text;
}

void QueuedMonitorView::SetGauge(Gauge gauge, std::int32_t celsius, TemperatureUnit unit) {
  std::lock_guard lock(mutex_);
  latest_.gauges[GaugeIndex(gauge)] = GaugeValue{celsius, unit};
}

// An empty GaugeValue has no celsius, which ApplyGauge turns into SetAbsent on the gauge.
void QueuedMonitorView::SetGaugeAbsent(Gauge gauge) {
  std::lock_guard lock(mutex_);
  latest_.gauges[GaugeIndex(gauge)] = GaugeValue{};
}

// Swaps in an empty set, so each value reaches the controls once; a control untouched since the
// last Take keeps what it shows.
MonitorValues QueuedMonitorView::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(latest_, MonitorValues{});
}

// lastConnection_ starts empty, so the first cycle with a connection function counts as moved and
// wakes the UI thread once.
void QueuedMonitorView::CycleDone(const CycleReport&) {
  bool moved = false;
  if (connection) {
    DisplayConnection now = connection();
    moved = now != lastConnection_;
    lastConnection_ = std::move(now);
  }
  // The values were stored before the flags are read: a page that shows from now on finds
  // them in Take, and one already shown gets the call.
  if (shown_ || moved) Post();
}

void QueuedMonitorView::Post() {
  // exchange returns the old flag: when a call is already waiting, this cycle's values ride with
  // it, since Take reads latest_ only when that call runs.
  if (queued_.exchange(true)) return;
  CHDMonDlg* page = &page_;
  // With the page as context, Qt runs the lambda on the page's thread and drops it if the page is
  // destroyed first.
  QMetaObject::invokeMethod(
      page,
      [this, page] {
        // Cleared before the values are taken: a cycle that ends meanwhile queues again.
        queued_ = false;
        // A hidden page leaves its values in the view for showEvent; the connection text is
        // refreshed either way, for the tray's tooltip.
        if (page->isVisible()) page->ApplyPendingValues();
        page->RefreshConnection();
      },
      Qt::QueuedConnection);
}

// view_ keeps a reference to this page, so it is built from *this in the initializer list.
CHDMonDlg::CHDMonDlg(QWidget* parent, MonitorPageOptions options)
    : SkinnedPage(parent, kBackgroundId), view_(*this) {
  resize(places::kPage.size());

  for (std::size_t i = 0; i < bars_.size(); ++i) {
    bars_[i] = new CSliderEx(this);
    labels_[i] = new CStaticEx(this);
  }
  cpuGauge_ = new CStaticProgress(this);
  gpuGauge_ = new CStaticProgress(this);
  setAccessibleName(QCoreApplication::translate("CHDMonDlg", "硬件监控"));
  for (std::size_t i = 0; i < bars_.size(); ++i) {
    const QString name = QCoreApplication::translate(kMetricNameContext, kBarMetrics[i]->name);
    labels_[i]->setAccessibleName(name);
    bars_[i]->setAccessibleName(name);
    // The value text beside the bar says the same in words, with its unit: one reading
    // per row.
    ShowOnlyToSight(*bars_[i]);
  }
  cpuGauge_->setAccessibleName(TemperatureName(MetricGroup::kCpu));
  gpuGauge_->setAccessibleName(TemperatureName(MetricGroup::kGpu));

  startTimer_.setSingleShot(true);
  connect(&startTimer_, &QTimer::timeout, this, [this] { StartWorker(); });
  // A zero or negative delay never starts the worker, and nothing else here calls StartWorker.
  if (options.startDelay.count() > 0) startTimer_.start(options.startDelay);
}

// The timer stops first so StartWorker cannot run during teardown; the session stops here, before
// QWidget's destructor deletes the child controls.
CHDMonDlg::~CHDMonDlg() {
  startTimer_.stop();
  if (session_ != nullptr) session_->Stop();
}

void CHDMonDlg::InitMonitor(StreamingSession& session, const QString& skinFolder) {
  const QString family = QString::fromUtf16(kSkinFontFamily);
  for (std::size_t i = 0; i < bars_.size(); ++i) {
    CSliderEx* bar = bars_[i];
    bar->position = places::kMonitorBars[i];
    bar->SetRange(0, *kBarMetrics[i]->barMaximum);
    bar->SetImages(skinFolder + "Slider.png", skinFolder + "Slider_H.png", QString());

    CStaticEx* label = labels_[i];
    label->SetBrush(QBrush(QColor::fromRgba(0xFFFFFFFF)));
    label->SetFont(family, kLabelPoints);
    label->setGeometry(QRect(places::kMonitorLabels[i], places::kMonitorLabel));
    label->layoutWidth = places::kMonitorLabel.width();
    label->layoutHeight = places::kMonitorLabel.height();
  }
  // position is set before SetImage, which moves the gauge there with the picture's size.
  for (CStaticProgress* gauge : {cpuGauge_, gpuGauge_}) {
    gauge->position = gauge == cpuGauge_ ? places::kCpuGauge : places::kGpuGauge;
    gauge->SetFonts(family);
    gauge->SetImage(skinFolder + "Progress.png");
  }

  // session_ and the connection function are set before Open and before the start timer can fire,
  // so the worker finds them ready.
  session_ = &session;
  view_.connection = [&session] { return session.Connection(); };
  session.Open();
}

// Checks in order: a serial display with its port, a HID display, a port held by another program,
// else none; before InitMonitor an empty DisplayConnection is checked.
QString CHDMonDlg::ConnectionText() {
  const DisplayConnection connection =
      session_ != nullptr ? session_->Connection() : DisplayConnection{};
  if (connection.protocol == DisplayProtocol::kSerialFrames) {
    return QCoreApplication::translate("CHDMonDlg", "屏幕已连接：%1")
        .arg(QString::fromStdString(connection.port));
  }
  if (connection.protocol == DisplayProtocol::kHidReport) {
    return QCoreApplication::translate("CHDMonDlg", "HID 屏幕");
  }
  if (!connection.busyPort.empty()) {
    // Another program holds the display's port: closing that program is the cure, not a
    // cable.
    return QCoreApplication::translate("CHDMonDlg", "屏幕被其他程序占用：%1")
        .arg(QString::fromStdString(connection.busyPort));
  }
  return QCoreApplication::translate("CHDMonDlg", "未连接屏幕");
}

void CHDMonDlg::RefreshConnection() {
  QString text = ConnectionText();
  // Same text as last time: onConnection is not called, so a steady link raises no callbacks.
  if (text == connection_) return;
  connection_ = std::move(text);
  if (onConnection) onConnection(connection_);
}

void CHDMonDlg::StartWorker() {
  if (session_ != nullptr) session_->Start();
}

void CHDMonDlg::ApplyGauge(Gauge which, const GaugeValue& value) {
  if (value.celsius) {
    gauge(which)->SetTemperature(which, *value.celsius, value.unit);
  } else {
    gauge(which)->SetAbsent(which);
  }
}

// Marking shown before Take means a cycle ending in between queues a call rather than leaving its
// values behind.
void CHDMonDlg::showEvent(QShowEvent* event) {
  view_.SetShown(true);
  // Set before painting: the page is drawn once, with the latest values.
  ApplyPendingValues();
  SkinnedPage::showEvent(event);
}

void CHDMonDlg::hideEvent(QHideEvent* event) {
  view_.SetShown(false);
  SkinnedPage::hideEvent(event);
}

void CHDMonDlg::ApplyPendingValues() {
  const MonitorValues values = view_.Take();
  for (int row = 0; row < kRowCount; ++row) {
    const auto i = static_cast<std::size_t>(row);
    // An absent row gets "--" drawn, NoReadingText spoken and its bar set to absent.
    if (values.absent[i]) {
      bar(row)->SetAbsent();
      label(row)->SetText(QStringLiteral("--"), NoReadingText());
      continue;
    }
    // Present rows change only the parts set since the last Take.
    if (values.bars[i]) bar(row)->SetValue(*values.bars[i]);
    if (values.labels[i]) label(row)->SetText(QString::fromStdString(*values.labels[i]));
  }
  for (const Gauge which : kGauges) {
    if (const auto& gauge = values.gauges[GaugeIndex(which)]) ApplyGauge(which, *gauge);
  }
}

}  // namespace quarnel
