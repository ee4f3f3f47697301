// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/tft_dlg.h"

#include <QCoreApplication>
#include <algorithm>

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
static_assert(CTftDlg::TabId(MetricGroup::kGpu) == CTftDlg::kGpuTab, "a tab per group");

// The value behind switch `metric` (the switches follow the rotation's slot order).
const DisplayMetric& MetricOf(int metric) {
  return *kRotationMetrics[static_cast<std::size_t>(metric)];
}

// The switch of a group's first value, whose tile the preview shows when the group opens.
constexpr int FirstSwitchOf(MetricGroup group) {
  for (int metric = 0; metric < kMetricCount; ++metric) {
    if (kRotationMetrics[static_cast<std::size_t>(metric)]->group == group) return metric;
  }
  return 0;
}

// A switch's row among its group's: the groups share the rows, each from the top.
constexpr std::size_t RowInGroup(std::size_t rotationIndex) {
  std::size_t row = 0;
  for (std::size_t before = 0; before < rotationIndex; ++before) {
    if (kRotationMetrics[before]->group == kRotationMetrics[rotationIndex]->group) ++row;
  }
  return row;
}
static_assert(
    [] {
      for (const MetricGroup group : kMetricGroups) {
        if (RotationCountOf(group) > places::kSwitchRows.size()) return false;
      }
      return true;
    }(),
    "a switch row for every value of a group");

// What stands for each group on the page: its tab and the caption over its switches.
struct GroupControls {
  MetricGroup group;
  QPoint tabPlace;
  // The tab's picture while each group is shown, in kMetricGroups' order.
  std::array<const char*, kMetricGroupCount> tab;
  const char* label;
  const char* name;
};
constexpr GroupControls kGroupControls[] = {
    {MetricGroup::kCpu,
     places::kCpuTab,
     {"CBox.png", "CBox_H.png"},
     "Tft_Cpu.png",
     QT_TRANSLATE_NOOP("CTftDlg", "CPU 数值")},
    {MetricGroup::kGpu,
     places::kGpuTab,
     {"GBox.png", "GBox_H.png"},
     "Tft_Gpu.png",
     QT_TRANSLATE_NOOP("CTftDlg", "GPU 数值")},
};
static_assert(
    std::size(kGroupControls) == kMetricGroupCount &&
        std::ranges::all_of(kMetricGroups,
                            [](MetricGroup group) {
                              return kGroupControls[static_cast<std::size_t>(group)].group == group;
                            }),
    "a tab and a caption for every group, in the groups' order");

struct Place {
  int id;
  QPoint position;
};
// Every button but the tabs, whose places are set after their neighbours'.
constexpr auto kButtonPlaces = [] {
  constexpr Place kDisplayPlaces[] = {
      {CTftDlg::kMasterSwitch, places::kMasterSwitch},
      {CTftDlg::kSpeed1, places::kSpeedSegments[0]},
      {CTftDlg::kSpeed2, places::kSpeedSegments[1]},
      {CTftDlg::kSpeed3, places::kSpeedSegments[2]},
      {CTftDlg::kAnimation, places::kAnimationButton},
      {CTftDlg::kTurn, places::kTurnButton},
  };
  std::array<Place, kRotationMetricCount + std::size(kDisplayPlaces)> list{};
  std::size_t next = 0;
  for (std::size_t metric = 0; metric < kRotationMetricCount; ++metric) {
    list[next++] = {CTftDlg::SwitchId(metric),
                    {places::kSwitchX, places::kSwitchRows[RowInGroup(metric)]}};
  }
  for (const Place& place : kDisplayPlaces) list[next++] = place;
  return list;
}();
static_assert(kButtonPlaces.size() + kMetricGroupCount == CTftDlg::kButtonCount,
              "a place for every button");

// Tab: the group tabs, the switches, the master switch, speed, animation, turn (Tab passes
// over the hidden group's switches).
constexpr auto kTabOrder = [] {
  std::array<int, CTftDlg::kButtonCount> order{};
  std::size_t next = 0;
  for (const MetricGroup group : kMetricGroups) order[next++] = CTftDlg::TabId(group);
  for (std::size_t metric = 0; metric < kRotationMetricCount; ++metric) {
    order[next++] = CTftDlg::SwitchId(metric);
  }
  for (int id = CTftDlg::kMasterSwitch; id <= CTftDlg::kTurn; ++id) order[next++] = id;
  return order;
}();
static_assert(
    [] {
      std::array<bool, CTftDlg::kButtonCount> seen{};
      for (const int id : kTabOrder) {
        const int index = id - CTftDlg::kFirstButton;
        if (index < 0 || index >= CTftDlg::kButtonCount || seen[static_cast<std::size_t>(index)])
          return false;
        seen[static_cast<std::size_t>(index)] = true;
      }
      return true;
    }(),
    "Tab reaches every button once");

bool IsLandscape(std::uint8_t turn) { return turn == 0 || turn == 2; }

QString Tr(const char* text) { return QCoreApplication::translate("CTftDlg", text); }
// A value's name, as the metric table has it.
QString NameOf(const DisplayMetric& metric) {
  return QCoreApplication::translate(kMetricNameContext, metric.name);
}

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
  // The group tabs are one choice of several, kept by the page; Tab reaches each.
  for (const MetricGroup group : kMetricGroups) {
    button(TabId(group))->accessibleRole = QAccessible::PageTab;
  }
  for (CImageEx*& label : groupLabels_) label = new CImageEx(this);
  preview_ = new CImageEx(this);
  for (CImageEx* image : groupLabels_) image->setGeometry(kTemplatePlace);
  preview_->setGeometry(kTemplatePlace);
  resize(kPageSize);
  for (std::size_t i = 1; i < kTabOrder.size(); ++i) {
    setTabOrder(button(kTabOrder[i - 1]), button(kTabOrder[i]));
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
    NameControl(*button(SwitchId(static_cast<std::size_t>(metric))),
                QCoreApplication::translate("CTftDlg", "显示 %1").arg(NameOf(MetricOf(metric))),
                showsValue);
  }
  NameControl(*button(kMasterSwitch), QCoreApplication::translate("CTftDlg", "全部开启或全部关闭"),
              QCoreApplication::translate("CTftDlg", "一次开启或关闭全部数值"));
  // The speeds' description, the group and the place in it, comes with their radio group.
  NameControl(*button(kSpeed1), QCoreApplication::translate("CTftDlg", "每 5 秒切换"));
  NameControl(*button(kSpeed2), QCoreApplication::translate("CTftDlg", "每 3 秒切换"));
  NameControl(*button(kSpeed3), QCoreApplication::translate("CTftDlg", "每秒切换"));
  NameControl(*button(kAnimation), QCoreApplication::translate("CTftDlg", "显示动画"),
              QCoreApplication::translate("CTftDlg", "数值之间显示一段动画"));
  NameControl(*button(kTurn), QCoreApplication::translate("CTftDlg", "旋转屏幕 90°"));
  for (const GroupControls& controls : kGroupControls) {
    NameControl(*button(TabId(controls.group)), Tr(controls.name));
    CImageEx& label = *groupLabel(controls.group);
    label.setAccessibleName(Tr(controls.name));
    // The group's caption picture says what its selected tab already says.
    ShowOnlyToSight(label);
  }
}

void CTftDlg::DescribePreview() {
  // Which value the tile shows and which way is up on the display.
  const QString metric =
      previewMetric_ < kMetricCount ? NameOf(MetricOf(previewMetric_)) : QString();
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
    SetImages(SwitchId(static_cast<std::size_t>(metric)), "Open.png", "Open_H.png", "Open_H.png");
  }
  SetImages(kMasterSwitch, "Open.png", "Open_H.png", "Open_H.png");
  for (int id : {kSpeed1, kSpeed2, kSpeed3}) {
    SetImages(id, "Speed.png", "Speed_H.png", "Speed_H.png");
  }
  SetImages(kAnimation, "Animation.png", "Animation_P.png", "Animation_H.png");
  SetImages(kTurn, "Turn.png", "Turn_P.png", "Turn_H.png");
  ShowSettings(unit, config);

  for (const GroupControls& controls : kGroupControls) {
    button(TabId(controls.group))->position = controls.tabPlace;
  }
  for (const GroupControls& controls : kGroupControls) {
    groupLabel(controls.group)->SetImage(Skin(controls.label), true);
  }
  for (CImageEx* label : groupLabels_) {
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
    SetSwitch(SwitchId(static_cast<std::size_t>(metric)),
              config_.shown[static_cast<std::size_t>(metric)]);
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
  // The groups' controls change visibility and the tabs their pictures: one repaint.
  setUpdatesEnabled(false);
  for (const GroupControls& controls : kGroupControls) {
    const char* tab = controls.tab[static_cast<std::size_t>(group)];
    const int id = TabId(controls.group);
    SetImages(id, tab, tab, tab);
    button(id)->DiscardRenderings();
    button(id)->setChecked(controls.group == group);
  }
  // The other groups' controls hide before the chosen group's show.
  for (const bool shown : {false, true}) {
    for (const GroupControls& controls : kGroupControls) {
      if ((controls.group == group) != shown) continue;
      groupLabel(controls.group)->setVisible(shown);
      for (std::size_t metric = 0; metric < kRotationMetricCount; ++metric) {
        if (kRotationMetrics[metric]->group == controls.group) {
          button(SwitchId(metric))->setVisible(shown);
        }
      }
    }
  }
  ShowPreview(FirstSwitchOf(group));
  setUpdatesEnabled(true);
}

void CTftDlg::OnClicked(int id) {
  if (id >= kFirstSwitch && id < SwitchId(kRotationMetricCount)) {
    ToggleMetric(id - kFirstSwitch);
    return;
  }
  if (id >= kFirstTab && id < kMasterSwitch) {
    metricGroup_ = kMetricGroups[static_cast<std::size_t>(id - kFirstTab)];
    SelectGroup(metricGroup_);
    return;
  }
  switch (id) {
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
  std::uint8_t& flag = config_.shown[static_cast<std::size_t>(metric)];
  flag = flag == 0 ? 1 : 0;
  SetSwitch(SwitchId(static_cast<std::size_t>(metric)), flag);
  ShowPreview(metric);
  SaveAndPush(MetricOf(metric).settingsKey, flag);
}

void CTftDlg::ToggleMaster() {
  config_.open = config_.open == 0 ? 1 : 0;
  // The value flags follow before the first push, so that each of the pushes carries
  // the final record and the worker never sees the master switch on with its metrics off.
  config_.shown = AllSwitches(config_.open);
  SetSwitch(kMasterSwitch, config_.open);
  SaveAndPush(kKeyTftOpen, config_.open);
  ApplyOpenToAll();
}

void CTftDlg::ApplyOpenToAll() {
  config_.shown = AllSwitches(config_.open);
  for (int metric = 0; metric < kMetricCount; ++metric) {
    SetSwitch(SwitchId(static_cast<std::size_t>(metric)), config_.open);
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
