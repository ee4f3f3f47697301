#include "ui/pages/hd_mon_dlg.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QMetaObject>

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

}  // namespace

void QueuedMonitorView::SetBar(MonitorRow row, std::int32_t value) {
  CHDMonDlg* page = &page_;
  QMetaObject::invokeMethod(
      page, [page, row, value] { page->ShowBar(static_cast<int>(row), value); },
      Qt::QueuedConnection);
}

void QueuedMonitorView::SetLabel(MonitorRow row, const std::string& text) {
  CHDMonDlg* page = &page_;
  QString shown = QString::fromStdString(text);
  QMetaObject::invokeMethod(
      page, [page, row, shown] { page->ShowLabel(static_cast<int>(row), shown); },
      Qt::QueuedConnection);
}

void QueuedMonitorView::SetGauge(bool gpu, std::int32_t celsius, TemperatureUnit unit) {
  CHDMonDlg* page = &page_;
  QMetaObject::invokeMethod(
      page, [page, gpu, celsius, unit] { page->ShowGauge(gpu, celsius, unit); },
      Qt::QueuedConnection);
}

void QueuedMonitorView::SetGaugeAbsent(bool gpu) {
  CHDMonDlg* page = &page_;
  QMetaObject::invokeMethod(
      page, [page, gpu] { page->gauge(gpu)->SetAbsent(gpu ? 1 : 0); }, Qt::QueuedConnection);
}

void QueuedMonitorView::CycleDone(const CycleReport&) {
  CHDMonDlg* page = &page_;
  QMetaObject::invokeMethod(
      page, [page] { page->RefreshConnection(); }, Qt::QueuedConnection);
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
  if (row >= 0 && row < kRowCount) bar(row)->SetValue(value);
}

void CHDMonDlg::ShowLabel(int row, const QString& text) {
  if (row >= 0 && row < kRowCount) label(row)->SetText(text);
}

void CHDMonDlg::ShowGauge(bool gpu, int celsius, TemperatureUnit unit) {
  gauge(gpu)->SetTemperature(gpu ? 1 : 0, celsius, unit);
}

}  // namespace quarnel
