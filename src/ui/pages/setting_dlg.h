// SPDX-License-Identifier: GPL-3.0-or-later
// The settings popup hanging from the main window's settings button: temperature unit,
// start with the session, and the version window.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <functional>

#include "settings/app_settings.h"
#include "ui/controls/skinned_page.h"
#include "ui/layout/window_layout.h"

namespace quarnel {

class CButtonEx;

class CSettingDlg : public SkinnedPage<QDialog> {
 public:
  // What the popup tells the main window after each press: the unit chosen, and the
  // autostart choice turned over. Either may be empty.
  struct Changes {
    std::function<void(TemperatureUnit unit)> unit;
    std::function<void(AutoStart autoStart)> autoStart;
  };

  enum Id : int { kFahrenheit = 1005, kCelsius, kStart, kVersion };
  static constexpr QSize kPopupSize = places::kSettingsPopup;
  static constexpr QSize kVersionSize = places::kVersionWindow;

  // A real popup (an xdg_popup on Wayland, an override-redirect window on X11) of the
  // window of `mainWindow`, so the compositor places it against that window and closes it on
  // a click elsewhere. `target` is where it goes and `anchor` the settings button, both in
  // the coordinates mapToGlobal gives: on Wayland only their offset from the main window is
  // real, and that is all a popup's placement uses. Before the pointer first enters the
  // popup it may rest on the anchor.
  CSettingDlg(QWidget* mainWindow, const QRect& target, Changes changes, const QRect& anchor = {});

  // Given before the popup is shown; sets it up at its target with these values.
  void SetValues(const QString& skinFolder, TemperatureUnit unit, AutoStart autoStart);

  CButtonEx* button(int id) const;
  TemperatureUnit temperatureUnit() const { return unit_; }
  AutoStart autoStart() const { return autoStart_; }
  // Where the version window goes: 480 x 261 centred on the main window.
  QRect VersionTarget() const;

  // Opened from the keyboard or by assistive technology, given before the popup is shown:
  // there is no pointer to follow, so the popup stays until Escape or a click elsewhere
  // closes it.
  void OpenedByKeyboard();
  bool byKeyboard() const { return byKeyboard_; }
  // Whether the pointer leaving closes the popup; every close rule of the pointer asks this.
  bool FollowsPointer() const { return !byKeyboard_; }

 protected:
  // The leave rule works on the popup's own pointer events: Wayland gives a client no
  // global pointer position, but it does tell a popup where the pointer is over the
  // program's windows and when it leaves them.
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SetUp();
  void ShowUnit();
  void OnClicked(int id);
  void OpenVersionWindow();

  QWidget* mainWindow_;
  QRect target_;
  // The settings button in the popup's own coordinates.
  QRect anchor_;
  Changes changes_;
  QString skinFolder_;
  TemperatureUnit unit_ = TemperatureUnit::kCelsius;
  AutoStart autoStart_ = AutoStart::kOff;
  std::array<CButtonEx*, 4> buttons_{};
  bool pointerWasInside_ = false;
  bool byKeyboard_ = false;
};

}  // namespace quarnel
