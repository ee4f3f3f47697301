#include "ui/pages/hd_mon_dlg.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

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

void QueuedMonitorView::SetGauge(bool gpu, std::int32_t celsius, std::uint8_t unit) {
  Keep([gpu, celsius, unit](CHDMonDlg& page) { page.ShowGauge(gpu, celsius, unit); });
}

void QueuedMonitorView::SetGaugeAbsent(bool gpu) {
  Keep([gpu](CHDMonDlg& page) { page.ShowGaugeAbsent(gpu); });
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

void CHDMonDlg::ShowGauge(bool gpu, int celsius, int unit) {
  const GaugeValue value{celsius, unit};
  if (!isVisible()) {
    pendingGauges_[gpu ? 1 : 0] = value;
    return;
  }
  ApplyGauge(gpu, value);
}

void CHDMonDlg::ShowGaugeAbsent(bool gpu) {
  if (!isVisible()) {
    pendingGauges_[gpu ? 1 : 0] = GaugeValue{};
    return;
  }
  ApplyGauge(gpu, GaugeValue{});
}

void CHDMonDlg::ApplyGauge(bool gpu, const GaugeValue& value) {
  if (value.celsius) {
    gauge(gpu)->SetTemperature(gpu ? 1 : 0, *value.celsius, value.unit);
  } else {
    gauge(gpu)->SetAbsent(gpu ? 1 : 0);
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
  for (bool gpu : {false, true}) {
    auto& pending = pendingGauges_[gpu ? 1 : 0];
    if (pending) ApplyGauge(gpu, *std::exchange(pending, std::nullopt));
  }
}

}  // namespace quarnel
