// SPDX-License-Identifier: GPL-3.0-or-later
// The display configuration page: which values the display cycles through, how fast, the
// animation and the orientation, with a preview tile of the value last touched.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "catalog/display_metrics.h"
#include "settings/app_settings.h"
#include "settings/ini_file.h"
#include "ui/controls/skinned_page.h"
#include "ui/layout/window_layout.h"

namespace quarnel {

class CButtonEx;
class CImageEx;

class CTftDlg : public SkinnedPage<> {
 public:
  // Hands the unit and the whole record to the monitor worker after every change.
  using PushFn = std::function<void(TemperatureUnit unit, TftConfig config)>;

  // Control ids, also the order of the buttons: a switch per rotation value in the metric
  // table's slot order (SwitchId), a tab per group in kMetricGroups' order (TabId), then the
  // controls of the whole display.
  enum Id : int {
    kFirstSwitch = 1014,
    kFirstTab = kFirstSwitch + static_cast<int>(kRotationMetricCount),
    kCpuTab = kFirstTab,
    kGpuTab,
    kMasterSwitch = kFirstTab + static_cast<int>(kMetricGroupCount),
    kSpeed1,
    kSpeed2,
    kSpeed3,
    kAnimation,
    kTurn,
  };
  // Which values' switches the tabs show.
  using MetricGroup = quarnel::MetricGroup;

  // The switch of the rotation value `rotationIndex` (RotationIndex).
  static constexpr int SwitchId(std::size_t rotationIndex) {
    return kFirstSwitch + static_cast<int>(rotationIndex);
  }
  // The switch of the value a snapshot member feeds; it must take part in the rotation.
  static constexpr int SwitchOf(SnapshotValue value) { return SwitchId(RotationIndex(value)); }
  static constexpr int TabId(MetricGroup group) { return kFirstTab + static_cast<int>(group); }

  static constexpr int kFirstButton = kFirstSwitch;
  static constexpr int kButtonCount = kTurn - kFirstButton + 1;
  static constexpr QSize kPageSize = places::kPage.size();
  static constexpr QPoint kLandscapePlace = places::kPreviewLandscape;
  static constexpr QPoint kPortraitPlace = places::kPreviewPortrait;
  // Where every control sits until it is placed in code: 226, 94 and 50 x 14 dialog units
  // of an 8-point dialog font (6 x 13 pixel base units).
  static constexpr QRect kTemplatePlace{339, 153, 75, 23};

  explicit CTftDlg(QWidget* parent = nullptr, PushFn push = {});
  ~CTftDlg() override;

  // Stores one changed key; given by the window, which holds the whole record (so a file
  // deleted meanwhile is written whole) and shows a failure where the user acted. Without
  // it the page writes the key itself. Called before the push, with `config()` already
  // holding the change.
  std::function<void(std::string_view key, std::uint8_t value)> save;

  // Sets every control from the loaded settings; writes and pushes nothing.
  void ApplySettings(const QString& skinFolder, const std::filesystem::path& settingsPath,
                     TemperatureUnit unit, const TftConfig& config);
  // The settings changed outside the window (a hand edit, quarneld): the controls and the
  // preview follow; the group shown stays, nothing is reloaded, written or pushed.
  void FollowSettings(TemperatureUnit unit, const TftConfig& config);
  // The unit was changed elsewhere (and already stored there): the preview follows.
  void SetTemperatureUnit(TemperatureUnit unit);

  const TftConfig& config() const { return config_; }
  TemperatureUnit temperatureUnit() const { return unit_; }
  MetricGroup metricGroup() const { return metricGroup_; }
  std::uint8_t previewMetric() const { return previewMetric_; }
  // File name of the tile the preview last loaded; empty when it has loaded none.
  const QString& previewTile() const { return previewTile_; }

  CButtonEx* button(int id) const;
  // The first and last buttons Tab reaches on this page.
  CButtonEx* firstButton() const { return button(kCpuTab); }
  CButtonEx* lastButton() const { return button(kTurn); }
  // The caption picture over a group's switches.
  CImageEx* groupLabel(MetricGroup group) const {
    return groupLabels_[static_cast<std::size_t>(group)];
  }
  CImageEx* cpuLabel() const { return groupLabel(MetricGroup::kCpu); }
  CImageEx* gpuLabel() const { return groupLabel(MetricGroup::kGpu); }
  CImageEx* preview() const { return preview_; }

 private:
  void OnClicked(int id);
  void ToggleMetric(int metric);
  void ToggleMaster();
  void SetSpeed(std::uint8_t speed);
  void ToggleAnimation();
  void Turn();

  void SaveAndPush(std::string_view key, std::uint8_t value);
  void ShowPreview(int metric);
  void PlacePreview();
  void ShowSpeed();
  // The switches, speed and animation from the record.
  void ShowSettings(TemperatureUnit unit, const TftConfig& config);
  void SelectGroup(MetricGroup group);
  void ApplyOpenToAll();
  void SetSwitch(int id, std::uint8_t value);
  void NameControls();
  void DescribePreview();
  void SetImages(int id, const char* normal, const char* pressed, const char* hover);
  QString Skin(const char* name) const;

  PushFn push_;
  TftConfig config_;
  TemperatureUnit unit_ = TemperatureUnit::kCelsius;
  MetricGroup metricGroup_ = MetricGroup::kCpu;
  std::uint8_t previewMetric_ = 0;
  QString skinFolder_;
  QString previewTile_;
  IniFile ini_;
  std::array<CButtonEx*, kButtonCount> buttons_{};
  std::array<CImageEx*, kMetricGroupCount> groupLabels_{};
  CImageEx* preview_ = nullptr;
};

}  // namespace quarnel
