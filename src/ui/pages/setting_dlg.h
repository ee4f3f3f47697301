// The settings popup hanging from the main window's settings button: temperature unit,
// start with the session, and the version window.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

#include "settings/app_settings.h"
#include "ui/controls/skinned_page.h"
#include "ui/layout/window_layout.h"

namespace quarnel {

class CButtonEx;

class CSettingDlg : public SkinnedPage<QDialog> {
 public:
  // The main window's ChangeSetting: `which` 0 is the temperature unit, 1 auto-start.
  using ChangeSettingFn = std::function<void(int which, std::uint8_t value)>;

  enum Id : int { kFahrenheit = 1005, kCelsius, kStart, kVersion };
  static constexpr QSize kPopupSize = places::kSettingsPopup;
  static constexpr QSize kVersionSize = places::kVersionWindow;
  // How often the pointer is looked at once the popup is open.
  static constexpr int kPointerCheckMs = 100;

  // `target` is where the popup goes, in screen pixels; `anchor` (the settings button, in
  // screen pixels) is where the pointer may rest before it first enters the popup.
  CSettingDlg(QWidget* mainWindow, const QRect& target, ChangeSettingFn changeSetting,
              const QRect& anchor = {});

  // Given before the popup is shown; sets it up at its target with these values.
  void SetValues(const QString& skinFolder, TemperatureUnit unit, std::uint8_t autoStart);

  CButtonEx* button(int id) const;
  TemperatureUnit temperatureUnit() const { return unit_; }
  std::uint8_t autoStart() const { return autoStart_; }
  // Where the version window goes: 480 x 261 centred on the main window.
  QRect VersionTarget() const;

  // Opened from the keyboard, given before the popup is shown: there is no pointer to
  // follow, so the popup stays until focus leaves it or Escape closes it.
  void OpenedByKeyboard() { byKeyboard_ = true; }
  bool byKeyboard() const { return byKeyboard_; }

  // One look at the pointer; closes the popup once the pointer has left it.
  void CheckPointer();

 protected:
  void showEvent(QShowEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SetUp();
  void ShowUnit();
  void OnClicked(int id);
  void OpenVersionWindow();

  QWidget* mainWindow_;
  QRect target_;
  QRect anchor_;
  ChangeSettingFn changeSetting_;
  QString skinFolder_;
  TemperatureUnit unit_ = TemperatureUnit::kCelsius;
  std::uint8_t autoStart_ = 0;
  std::array<CButtonEx*, 4> buttons_{};
  QTimer pointerTimer_;
  bool pointerWasInside_ = false;
  bool versionOpen_ = false;
  bool byKeyboard_ = false;
};

}  // namespace quarnel
