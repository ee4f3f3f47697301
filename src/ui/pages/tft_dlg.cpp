// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/tft_dlg.h"

#include <QCoreApplication>
#include <algorithm>

#include "device/display_metrics.h"
#include "settings/settings_store.h"
#include "text/log.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/image_ex.h"
#include "ui/controls/radio_group.h"

namespace quarnel {
namespace {

constexpr int kMetricCount = static_cast<int>(kRotationMetricCount);
constexpr int kBackgroundId = 338;
static_assert(CTftDlg::kGpowerSwitch - CTftDlg::kCtempSwitch + 1 == kMetricCount,
              "one switch per value of the rotation");

// The value behind switch `metric` (the switches follow the rotation's slot order).
const DisplayMetric& MetricOf(int metric) {
  return *kRotationMetrics[static_cast<std::size_t>(metric)];
}

// The switch of a group's first value, whose tile the preview shows when the group opens.
constexpr int FirstSwitchOf(CTftDlg::MetricGroup group) {
  const bool gpu = group == CTftDlg::MetricGroup::kGpu;
  for (int metric = 0; metric < kMetricCount; ++metric) {
    if (kRotationMetrics[static_cast<std::size_t>(metric)]->gpu == gpu) return metric;
  }
  return 0;
}

struct Place {
  int id;
  QPoint position;
};
// Every button but the two tabs, whose places are set after their neighbours'.
constexpr Place kButtonPlaces[] = {
    {CTftDlg::kCtempSwitch, {places::kSwitchX, places::kSwitchRows[0]}},
    {CTftDlg::kCfreqSwitch, {places::kSwitchX, places::kSwitchRows[1]}},
    {CTftDlg::kCtrpmSwitch, {places::kSwitchX, places::kSwitchRows[2]}},
    {CTftDlg::kCpowerSwitch, {places::kSwitchX, places::kSwitchRows[3]}},
    {CTftDlg::kGtempSwitch, {places::kSwitchX, places::kSwitchRows[0]}},
    {CTftDlg::kGfreqSwitch, {places::kSwitchX, places::kSwitchRows[1]}},
    {CTftDlg::kGtrpmSwitch, {places::kSwitchX, places::kSwitchRows[2]}},
    {CTftDlg::kGpowerSwitch, {places::kSwitchX, places::kSwitchRows[3]}},
    {CTftDlg::kMasterSwitch, places::kMasterSwitch},
    {CTftDlg::kSpeed1, places::kSpeedSegments[0]},
    {CTftDlg::kSpeed2, places::kSpeedSegments[1]},
    {CTftDlg::kSpeed3, places::kSpeedSegments[2]},
    {CTftDlg::kAnimation, places::kAnimationButton},
    {CTftDlg::kTurn, places::kTurnButton},
};

bool IsLandscape(std::uint8_t turn) { return turn == 0 || turn == 2; }

// What each metric is called to assistive technology and in tooltips, in the switches' order.
constexpr std::array<const char*, kMetricCount> kMetricNames = {
    QT_TRANSLATE_NOOP("CTftDlg", "CPU 温度"),     QT_TRANSLATE_NOOP("CTftDlg", "CPU 频率"),
    QT_TRANSLATE_NOOP("CTftDlg", "CPU 风扇转速"), QT_TRANSLATE_NOOP("CTftDlg", "CPU 功耗"),
    QT_TRANSLATE_NOOP("CTftDlg", "GPU 温度"),     QT_TRANSLATE_NOOP("CTftDlg", "GPU 频率"),
    QT_TRANSLATE_NOOP("CTftDlg", "GPU 风扇转速"), QT_TRANSLATE_NOOP("CTftDlg", "GPU 功耗")};
// The count follows the metric table; a value added there without its name here fails.
static_assert(std::ranges::none_of(kMetricNames, [](const char* name) { return name == nullptr; }),
              "a name for every switch");

QString Tr(const char* text) { return QCoreApplication::translate("CTftDlg", text); }

}  // namespace

CTftDlg::CTftDlg(QWidget* parent, PushFn push)
    : SkinnedPage(parent, kBackgroundId), push_(std::move(push)) {
  // The background has no alpha channel and covers the whole page.
  setAttribute(Qt::WA_OpaquePaintEvent);
  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new CButtonEx(this);
    button->setGeometry(kTemplatePlace);
    const int id = kFirstButton + i;
    connect(button, &CButtonEx::clicked, this, [this, id] { OnClicked(id); });
    buttons_[static_cast<std::size_t>(i)] = button;
  }
  // Switches, tabs and speeds say their state to assistive technology; the page alone
  // changes it (a click never does by itself).
  for (int id = kFirstButton; id < kFirstButton + kButtonCount; ++id) {
    button(id)->setCheckable(id != kTurn);
  }
  // The group tabs are one choice of two, kept by the page; Tab reaches both.
  for (int id : {kCpuTab, kGpuTab}) button(id)->accessibleRole = QAccessible::PageTab;
  for (CImageEx** image : {&cpuLabel_, &gpuLabel_, &preview_}) {
    *image = new CImageEx(this);
    (*image)->setGeometry(kTemplatePlace);
  }
  resize(kPageSize);
  // Tab: the group tabs, the group's switches, the master switch, speed, animation, turn.
  const int order[] = {kCpuTab,      kGpuTab,       kCtempSwitch,  kCfreqSwitch,
                       kCtrpmSwitch, kCpowerSwitch, kGtempSwitch,  kGfreqSwitch,
                       kGtrpmSwitch, kGpowerSwitch, kMasterSwitch, kSpeed1,
                       kSpeed2,      kSpeed3,       kAnimation,    kTurn};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(button(order[i - 1]), button(order[i]));
  }
  NameControls();
  // The speeds are one choice of three, with the platform's radio keys.
  new RadioGroup(this, QCoreApplication::translate("CTftDlg", "切换速度"),
                 {button(kSpeed1), button(kSpeed2), button(kSpeed3)});
}

void CTftDlg::NameControls() {
  setAccessibleName(QCoreApplication::translate("CTftDlg", "屏幕设置"));
  const QString showsValue = QCoreApplication::translate("CTftDlg", "屏幕轮流显示开启的数值");
  for (int metric = 0; metric < kMetricCount; ++metric) {
    NameControl(*button(kCtempSwitch + metric),
                QCoreApplication::translate("CTftDlg", "显示 %1")
                    .arg(Tr(kMetricNames[static_cast<std::size_t>(metric)])),
                showsValue);
  }
  NameControl(*button(kCpuTab), QCoreApplication::translate("CTftDlg", "CPU 数值"));
  NameControl(*button(kGpuTab), QCoreApplication::translate("CTftDlg", "GPU 数值"));
  NameControl(*button(kMasterSwitch), QCoreApplication::translate("CTftDlg", "全部开启或全部关闭"),
              QCoreApplication::translate("CTftDlg", "一次开启或关闭全部八个数值"));
  // The speeds' description, the group and the place in it, comes with their radio group.
  NameControl(*button(kSpeed1), QCoreApplication::translate("CTftDlg", "每 5 秒切换"));
  NameControl(*button(kSpeed2), QCoreApplication::translate("CTftDlg", "每 3 秒切换"));
  NameControl(*button(kSpeed3), QCoreApplication::translate("CTftDlg", "每秒切换"));
  NameControl(*button(kAnimation), QCoreApplication::translate("CTftDlg", "显示动画"),
              QCoreApplication::translate("CTftDlg", "数值之间显示一段动画"));
  NameControl(*button(kTurn), QCoreApplication::translate("CTftDlg", "旋转屏幕 90°"));
  cpuLabel_->setAccessibleName(QCoreApplication::translate("CTftDlg", "CPU 数值"));
  gpuLabel_->setAccessibleName(QCoreApplication::translate("CTftDlg", "GPU 数值"));
  // The group's caption picture says what its selected tab already says.
  ShowOnlyToSight(*cpuLabel_);
  ShowOnlyToSight(*gpuLabel_);
}

void CTftDlg::DescribePreview() {
  // Which value the tile shows and which way is up on the display.
  const QString metric =
      previewMetric_ < kMetricCount ? Tr(kMetricNames[previewMetric_]) : QString();
  const QString turned =
      config_.turn <= 3 ? QCoreApplication::translate("CTftDlg", "旋转 %1°").arg(config_.turn * 90)
                        : QString();
  const QString name = QCoreApplication::translate("CTftDlg", "预览");
  QString text = name;
  if (!metric.isEmpty()) text = ReadoutName(text, metric);
  if (!turned.isEmpty()) text = QCoreApplication::translate("CTftDlg", "%1，%2").arg(text, turned);
  preview_->setAccessibleName(text);
  if (config_.turn <= 3) {
    TellResultOnControl(
        *button(kTurn),
        QCoreApplication::translate("CTftDlg", "现在：旋转 %1°").arg(config_.turn * 90));
    button(kTurn)->setToolTip(
        QCoreApplication::translate("CTftDlg", "旋转屏幕 90°（现在：%1°）").arg(config_.turn * 90));
  }
}

CTftDlg::~CTftDlg() = default;

CButtonEx* CTftDlg::button(int id) const {
  if (id < kFirstButton || id >= kFirstButton + kButtonCount) {
    return nullptr;
  }
  return buttons_[static_cast<std::size_t>(id - kFirstButton)];
}

QString CTftDlg::Skin(const char* name) const { return skinFolder_ + QString::fromLatin1(name); }

void CTftDlg::SetImages(int id, const char* normal, const char* pressed, const char* hover) {
  button(id)->SetImages(Skin(normal), Skin(pressed), Skin(hover));
}

void CTftDlg::SetSwitch(int id, std::uint8_t value) {
  CButtonEx* target = button(id);
  target->check = value;
  target->setChecked(value == 1);
  target->checkDriven = true;
  target->update();
}

void CTftDlg::ApplySettings(const QString& skinFolder, const std::filesystem::path& settingsPath,
                            TemperatureUnit unit, const TftConfig& config) {
  skinFolder_ = skinFolder;
  ini_.SetPath(settingsPath);

  for (const Place& place : kButtonPlaces) {
    button(place.id)->position = place.position;
  }
  for (int metric = 0; metric < kMetricCount; ++metric) {
    SetImages(kCtempSwitch + metric, "Open.png", "Open_H.png", "Open_H.png");
  }
  SetImages(kMasterSwitch, "Open.png", "Open_H.png", "Open_H.png");
  for (int id : {kSpeed1, kSpeed2, kSpeed3}) {
    SetImages(id, "Speed.png", "Speed_H.png", "Speed_H.png");
  }
  SetImages(kAnimation, "Animation.png", "Animation_P.png", "Animation_H.png");
  SetImages(kTurn, "Turn.png", "Turn_P.png", "Turn_H.png");
  ShowSettings(unit, config);

  button(kCpuTab)->position = places::kCpuTab;
  button(kGpuTab)->position = places::kGpuTab;

  cpuLabel_->SetImage(Skin("Tft_Cpu.png"), true);
  gpuLabel_->SetImage(Skin("Tft_Gpu.png"), true);
  for (CImageEx* label : {cpuLabel_, gpuLabel_}) {
    label->setGeometry(
        QRect(places::kGroupLabel, QSize(label->PictureWidth(), label->PictureHeight())));
  }

  ShowPreview(previewMetric_);
  PlacePreview();
  SelectGroup(MetricGroup::kCpu);
  ShowPreview(FirstSwitchOf(MetricGroup::kCpu));
}

void CTftDlg::ShowSettings(TemperatureUnit unit, const TftConfig& config) {
  unit_ = unit;
  config_ = config;
  for (int metric = 0; metric < kMetricCount; ++metric) {
    SetSwitch(kCtempSwitch + metric, config_.*MetricOf(metric).flag);
  }
  SetSwitch(kMasterSwitch, config_.open);
  ShowSpeed();
  button(kAnimation)->setChecked(config_.animation == 1);
  button(kAnimation)->update();
}

void CTftDlg::FollowSettings(TemperatureUnit unit, const TftConfig& config) {
  ShowSettings(unit, config);
  // The user stays where they were: same group, its preview in the new turn.
  ShowPreview(FirstSwitchOf(metricGroup_));
  PlacePreview();
}

void CTftDlg::SetTemperatureUnit(TemperatureUnit unit) {
  unit_ = unit;
  ShowPreview(FirstSwitchOf(metricGroup_));
}

void CTftDlg::SaveAndPush(std::string_view key, std::uint8_t value) {
  // A write that fails (read-only folder, full disk) is not a reason to keep the change
  // from the display: the value still goes to the worker.
  if (save) {
    save(key, value);
  } else {
    AppSettings current = kDefaultSettings;
    current.temperatureUnit = unit_;
    current.tftConfig = config_;
    std::string problem;
    if (!WriteSettingByte(ini_, key, value, current, &problem)) {
      LogLine(LogCategory::kSettings, problem);
    }
  }
  if (push_) {
    push_(unit_, config_);
  }
}

void CTftDlg::ShowPreview(int metric) {
  previewMetric_ = static_cast<std::uint8_t>(metric);
  if (metric < 0 || metric >= kMetricCount) {
    return;
  }
  DescribePreview();
  QString name = QString::fromLatin1(MetricOf(metric).tile);
  if (MetricOf(metric).temperature) {
    if (!IsDisplayUnit(unit_)) {
      return;
    }
    name += ShowsFahrenheit(unit_) ? QLatin1Char('F') : QLatin1Char('C');
  }
  name += IsLandscape(config_.turn) ? QStringLiteral("_H.png") : QStringLiteral("_V.png");
  previewTile_ = name;
  preview_->SetImage(skinFolder_ + name, true);
  // The tiles of a half turn are those of no turn: drawn upside down, the preview tells
  // 180 degrees from 0 (and 270 from 90) by where the tile's top is.
  preview_->SetHalfTurn(config_.turn == 2 || config_.turn == 3);
}

void CTftDlg::PlacePreview() {
  QPoint place;
  if (IsLandscape(config_.turn)) {
    place = kLandscapePlace;
  } else if (config_.turn == 1 || config_.turn == 3) {
    place = kPortraitPlace;
  } else {
    return;
  }
  preview_->setGeometry(QRect(place, QSize(preview_->PictureWidth(), preview_->PictureHeight())));
  preview_->update();
}

void CTftDlg::ShowSpeed() {
  const std::uint8_t speed = config_.speed;
  if (speed > 2) {
    return;
  }
  const std::array<std::uint8_t, 3> lit = {1, static_cast<std::uint8_t>(speed >= 1 ? 1 : 0),
                                           static_cast<std::uint8_t>(speed == 2 ? 1 : 0)};
  for (std::size_t i = 0; i < lit.size(); ++i) {
    SetSwitch(kSpeed1 + static_cast<int>(i), lit[i]);
  }
  // The segments light up to the speed like a level; the one chosen is the checked one.
  for (int i = 0; i < 3; ++i) button(kSpeed1 + i)->setChecked(i == speed);
}

void CTftDlg::SelectGroup(MetricGroup group) {
  const bool cpu = group == MetricGroup::kCpu;
  // Ten controls change visibility and two tabs their pictures: one repaint, not twelve.
  setUpdatesEnabled(false);
  const char* cpuTab = cpu ? "CBox.png" : "CBox_H.png";
  const char* gpuTab = cpu ? "GBox.png" : "GBox_H.png";
  SetImages(kCpuTab, cpuTab, cpuTab, cpuTab);
  SetImages(kGpuTab, gpuTab, gpuTab, gpuTab);
  button(kCpuTab)->DiscardRenderings();
  button(kGpuTab)->DiscardRenderings();
  button(kCpuTab)->setChecked(cpu);
  button(kGpuTab)->setChecked(!cpu);

  QWidget* const cpuControls[] = {cpuLabel_, button(kCtempSwitch), button(kCfreqSwitch),
                                  button(kCtrpmSwitch), button(kCpowerSwitch)};
  QWidget* const gpuControls[] = {gpuLabel_, button(kGtempSwitch), button(kGfreqSwitch),
                                  button(kGtrpmSwitch), button(kGpowerSwitch)};
  for (QWidget* control : cpu ? gpuControls : cpuControls) {
    control->hide();
  }
  for (QWidget* control : cpu ? cpuControls : gpuControls) {
    control->show();
  }
  ShowPreview(FirstSwitchOf(group));
  setUpdatesEnabled(true);
}

void CTftDlg::OnClicked(int id) {
  if (id >= kCtempSwitch && id <= kGpowerSwitch) {
    ToggleMetric(id - kCtempSwitch);
    return;
  }
  switch (id) {
    case kCpuTab:
      metricGroup_ = MetricGroup::kCpu;
      SelectGroup(MetricGroup::kCpu);
      break;
    case kGpuTab:
      metricGroup_ = MetricGroup::kGpu;
      SelectGroup(MetricGroup::kGpu);
      break;
    case kMasterSwitch: ToggleMaster(); break;
    case kSpeed1:
    case kSpeed2:
    case kSpeed3: SetSpeed(static_cast<std::uint8_t>(id - kSpeed1)); break;
    case kAnimation: ToggleAnimation(); break;
    case kTurn: Turn(); break;
    default: break;
  }
}

void CTftDlg::ToggleMetric(int metric) {
  std::uint8_t& flag = config_.*MetricOf(metric).flag;
  flag = flag == 0 ? 1 : 0;
  SetSwitch(kCtempSwitch + metric, flag);
  ShowPreview(metric);
  SaveAndPush(MetricOf(metric).settingsKey, flag);
}

void CTftDlg::ToggleMaster() {
  config_.open = config_.open == 0 ? 1 : 0;
  // The eight flags follow before the first push, so that each of the nine pushes carries
  // the final record and the worker never sees the master switch on with its metrics off.
  for (const DisplayMetric* metric : kRotationMetrics) config_.*metric->flag = config_.open;
  SetSwitch(kMasterSwitch, config_.open);
  SaveAndPush(kKeyTftOpen, config_.open);
  ApplyOpenToAll();
}

void CTftDlg::ApplyOpenToAll() {
  for (const DisplayMetric* metric : kRotationMetrics) config_.*metric->flag = config_.open;
  for (int metric = 0; metric < kMetricCount; ++metric) {
    SetSwitch(kCtempSwitch + metric, config_.open);
    SaveAndPush(MetricOf(metric).settingsKey, config_.open);
  }
}

void CTftDlg::SetSpeed(std::uint8_t speed) {
  config_.speed = speed;
  ShowSpeed();
  SaveAndPush(kKeyTftSpeed, speed);
}

void CTftDlg::ToggleAnimation() {
  if (config_.animation > 1) {
    return;
  }
  config_.animation = config_.animation == 1 ? 0 : 1;
  button(kAnimation)->setChecked(config_.animation == 1);
  button(kAnimation)->update();
  SaveAndPush(kKeyTftAnimation, config_.animation);
}

void CTftDlg::Turn() {
  auto turn = static_cast<std::uint8_t>(config_.turn + 1);
  if (turn > 3) {
    turn = 0;
  }
  config_.turn = turn;
  SaveAndPush(kKeyTftTurn, turn);
  ShowPreview(previewMetric_);
  PlacePreview();
}

}  // namespace quarnel
