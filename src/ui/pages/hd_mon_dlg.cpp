#include "ui/pages/hd_mon_dlg.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QMetaObject>

#include "ui/controls/skin_font.h"
#include "ui/controls/slider_ex.h"
#include "ui/controls/static_ex.h"
#include "ui/controls/static_progress.h"

namespace quarnel {
namespace {

constexpr int kBackgroundId = 334;

// The largest value of each bar, in MonitorRow order.
constexpr std::array<int, CHDMonDlg::kRowCount> kBarMaximum{100, 5000, 5000, 1000,
                                                            100, 5000, 5000, 1000};
constexpr double kLabelPoints = 11.0;

// The captions are in the background picture; assistive technology gets them as text, in
// MonitorRow order. A value label and its bar share their row's caption.
constexpr std::array<const char*, CHDMonDlg::kRowCount> kRowNames{
    QT_TRANSLATE_NOOP("CHDMonDlg", "CPU 占用率"),   QT_TRANSLATE_NOOP("CHDMonDlg", "CPU 频率"),
    QT_TRANSLATE_NOOP("CHDMonDlg", "CPU 风扇转速"), QT_TRANSLATE_NOOP("CHDMonDlg", "CPU 功耗"),
    QT_TRANSLATE_NOOP("CHDMonDlg", "GPU 占用率"),   QT_TRANSLATE_NOOP("CHDMonDlg", "GPU 频率"),
    QT_TRANSLATE_NOOP("CHDMonDlg", "GPU 风扇转速"), QT_TRANSLATE_NOOP("CHDMonDlg", "GPU 功耗")};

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

void QueuedMonitorView::SetGauge(bool gpu, std::int32_t celsius, std::uint8_t unit) {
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
  SerialLinkOptions linkOptions;
  linkOptions.sysfsRoot = options.sysfsRoot;
  linkOptions.extraPorts = options.extraPorts;
  auto hidDevice = options.makeHid ? options.makeHid() : MakeHidapiDevice();
  engine_ = std::make_unique<MonitorEngine>(std::make_unique<CSerialLink>(linkOptions),
                                            std::make_unique<HidSender>(std::move(hidDevice)),
                                            view_, MonitorOptions{options.interval});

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
  engine_.reset();
}

void CHDMonDlg::InitMonitor(SensorSource* sensors, const QString& skinFolder) {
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

  sensors_ = sensors;
  engine_->InitMonitor(sensors);
}

// The unit comes with the record and is not used: SetUnit sets it, as the window does.
void CHDMonDlg::ApplyDisplaySettings(std::uint8_t /*unit*/, const TftConfig& config) {
  engine_->ApplyDisplaySettings(config);
}

void CHDMonDlg::SetUnit(std::uint8_t unit) { engine_->SetUnit(unit); }

QString CHDMonDlg::ConnectionText() {
  const std::vector<HeldPort> ports = engine_->link().HeldPorts();
  if (!ports.empty()) {
    return QCoreApplication::translate("CHDMonDlg", "屏幕已连接：%1")
        .arg(QString::fromStdString(ports.front().path));
  }
  if (engine_->hid().HasDevice()) return QCoreApplication::translate("CHDMonDlg", "HID 屏幕");
  return QCoreApplication::translate("CHDMonDlg", "未连接屏幕");
}

void CHDMonDlg::RefreshConnection() {
  QString text = ConnectionText();
  if (text == connection_) return;
  connection_ = std::move(text);
  if (onConnection) onConnection(connection_);
}

void CHDMonDlg::StartWorker() {
  if (sensors_ != nullptr) engine_->Start();
}

void CHDMonDlg::ShowBar(int row, int value) {
  if (row >= 0 && row < kRowCount) bar(row)->SetValue(value);
}

void CHDMonDlg::ShowLabel(int row, const QString& text) {
  if (row >= 0 && row < kRowCount) label(row)->SetText(text);
}

void CHDMonDlg::ShowGauge(bool gpu, int celsius, int unit) {
  gauge(gpu)->SetTemperature(gpu ? 1 : 0, celsius, unit);
}

}  // namespace quarnel
