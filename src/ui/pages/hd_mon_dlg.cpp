// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/hd_mon_dlg.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "device/display_metrics.h"
#include "ui/controls/skin_font.h"
#include "ui/controls/slider_ex.h"
#include "ui/controls/static_ex.h"
#include "ui/controls/static_progress.h"

namespace quarnel {
namespace {

constexpr int kBackgroundId = 334;

// The largest value of each bar, in MonitorRow order.
constexpr auto kBarMaximum = [] {
  std::array<int, CHDMonDlg::kRowCount> maximum{};
  for (const DisplayMetric& metric : kDisplayMetrics) {
    if (metric.monitorRow >= 0)
      maximum[static_cast<std::size_t>(metric.monitorRow)] = metric.barMaximum;
  }
  return maximum;
}();
constexpr double kLabelPoints = 11.0;

// The captions are in the background picture; assistive technology gets them as text, in
// MonitorRow order. A value label and its bar share their row's caption.
constexpr std::array<const char*, CHDMonDlg::kRowCount> kRowNames{
    QT_TRANSLATE_NOOP("CHDMonDlg", "CPU 占用率"),   QT_TRANSLATE_NOOP("CHDMonDlg", "CPU 频率"),
    QT_TRANSLATE_NOOP("CHDMonDlg", "CPU 风扇转速"), QT_TRANSLATE_NOOP("CHDMonDlg", "CPU 功耗"),
    QT_TRANSLATE_NOOP("CHDMonDlg", "GPU 占用率"),   QT_TRANSLATE_NOOP("CHDMonDlg", "GPU 频率"),
    QT_TRANSLATE_NOOP("CHDMonDlg", "GPU 风扇转速"), QT_TRANSLATE_NOOP("CHDMonDlg", "GPU 功耗")};
// The count follows the metric table; a bar added there without its caption here fails.
static_assert(std::ranges::none_of(kRowNames, [](const char* name) { return name == nullptr; }),
              "a caption for every bar");

}  // namespace

void QueuedMonitorView::Keep(Update update) {
  std::lock_guard lock(mutex_);
  cycle_.push_back(std::move(update));
}

void QueuedMonitorView::SetBar(MonitorRow row, std::int32_t value) {
  Keep([row, value](CHDMonDlg& page) { page.ShowBar(static_cast<int>(row), value); });
}

void QueuedMonitorView::SetLabel(MonitorRow row, const std::string& text) {
  Keep([row, shown = QString::fromStdString(text)](CHDMonDlg& page) {
    page.ShowLabel(static_cast<int>(row), shown);
  });
}

void QueuedMonitorView::SetGauge(Gauge gauge, std::int32_t celsius, TemperatureUnit unit) {
  Keep([gauge, celsius, unit](CHDMonDlg& page) { page.ShowGauge(gauge, celsius, unit); });
}

void QueuedMonitorView::SetGaugeAbsent(Gauge gauge) {
  Keep([gauge](CHDMonDlg& page) { page.ShowGaugeAbsent(gauge); });
}

void QueuedMonitorView::CycleDone(const CycleReport&) {
  std::vector<Update> updates;
  {
    std::lock_guard lock(mutex_);
    updates.swap(cycle_);
  }
  CHDMonDlg* page = &page_;
  QMetaObject::invokeMethod(
      page,
      [page, updates = std::move(updates)] {
        for (const Update& update : updates) update(*page);
        page->RefreshConnection();
      },
      Qt::QueuedConnection);
}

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
    const QString name = QCoreApplication::translate("CHDMonDlg", kRowNames[i]);
    labels_[i]->setAccessibleName(name);
    bars_[i]->setAccessibleName(name);
  }
  cpuGauge_->setAccessibleName(QCoreApplication::translate("CHDMonDlg", "CPU 温度"));
  gpuGauge_->setAccessibleName(QCoreApplication::translate("CHDMonDlg", "GPU 温度"));

  startTimer_.setSingleShot(true);
  connect(&startTimer_, &QTimer::timeout, this, [this] { StartWorker(); });
  if (options.startDelay.count() > 0) startTimer_.start(options.startDelay);
}

CHDMonDlg::~CHDMonDlg() {
  startTimer_.stop();
  if (session_ != nullptr) session_->Stop();
}

void CHDMonDlg::InitMonitor(StreamingSession& session, const QString& skinFolder) {
  const QString family = QString::fromUtf16(kSkinFontFamily);
  for (std::size_t i = 0; i < bars_.size(); ++i) {
    CSliderEx* bar = bars_[i];
    bar->position = places::kMonitorBars[i];
    bar->SetRange(0, kBarMaximum[i]);
    bar->SetImages(skinFolder + "Slider.png", skinFolder + "Slider_H.png", QString());

    CStaticEx* label = labels_[i];
    label->SetBrush(QBrush(QColor::fromRgba(0xFFFFFFFF)));
    label->SetFont(family, kLabelPoints);
    label->setGeometry(QRect(places::kMonitorLabels[i], places::kMonitorLabel));
    label->layoutWidth = places::kMonitorLabel.width();
    label->layoutHeight = places::kMonitorLabel.height();
  }
  for (CStaticProgress* gauge : {cpuGauge_, gpuGauge_}) {
    gauge->position = gauge == cpuGauge_ ? places::kCpuGauge : places::kGpuGauge;
    gauge->SetFonts(family);
    gauge->SetImage(skinFolder + "Progress.png");
  }

  session_ = &session;
  session.Open();
}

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
  if (text == connection_) return;
  connection_ = std::move(text);
  if (onConnection) onConnection(connection_);
}

void CHDMonDlg::StartWorker() {
  if (session_ != nullptr) session_->Start();
}

void CHDMonDlg::ShowBar(int row, int value) {
  if (row < 0 || row >= kRowCount) return;
  if (!isVisible()) {
    pendingBars_[static_cast<std::size_t>(row)] = value;
    return;
  }
  bar(row)->SetValue(value);
}

void CHDMonDlg::ShowLabel(int row, const QString& text) {
  if (row < 0 || row >= kRowCount) return;
  if (!isVisible()) {
    pendingLabels_[static_cast<std::size_t>(row)] = text;
    return;
  }
  label(row)->SetText(text);
}

void CHDMonDlg::ShowGauge(Gauge which, int celsius, TemperatureUnit unit) {
  const GaugeValue value{celsius, unit};
  if (!isVisible()) {
    pendingGauges_[GaugeIndex(which)] = value;
    return;
  }
  ApplyGauge(which, value);
}

void CHDMonDlg::ShowGaugeAbsent(Gauge which) {
  if (!isVisible()) {
    pendingGauges_[GaugeIndex(which)] = GaugeValue{};
    return;
  }
  ApplyGauge(which, GaugeValue{});
}

void CHDMonDlg::ApplyGauge(Gauge which, const GaugeValue& value) {
  if (value.celsius) {
    gauge(which)->SetTemperature(which, *value.celsius, value.unit);
  } else {
    gauge(which)->SetAbsent(which);
  }
}

void CHDMonDlg::showEvent(QShowEvent* event) {
  // Set before painting: the page is drawn once, with the latest values.
  ApplyPendingValues();
  SkinnedPage::showEvent(event);
}

void CHDMonDlg::ApplyPendingValues() {
  for (int row = 0; row < kRowCount; ++row) {
    const auto i = static_cast<std::size_t>(row);
    if (pendingBars_[i]) bar(row)->SetValue(*std::exchange(pendingBars_[i], std::nullopt));
    if (pendingLabels_[i]) label(row)->SetText(*std::exchange(pendingLabels_[i], std::nullopt));
  }
  for (const Gauge which : kGauges) {
    auto& pending = pendingGauges_[GaugeIndex(which)];
    if (pending) ApplyGauge(which, *std::exchange(pending, std::nullopt));
  }
}

}  // namespace quarnel
