// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/setting_dlg.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "ui/controls/accessibility.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/radio_group.h"
#include "ui/pages/version_dlg.h"

namespace quarnel {
namespace {

constexpr int kBackgroundId = 336;

// In the order of the ids: Fahrenheit, Celsius, start, version.
constexpr std::array<const char*, 4> kButtonNames = {"Temp0", "Temp1", "Start", "Version"};
// The pictures' captions are short to fit; the pointer gets the whole meaning.
constexpr std::array<const char*, 4> kButtonTips = {
    QT_TRANSLATE_NOOP("CSettingDlg", "华氏温度 ℉"), QT_TRANSLATE_NOOP("CSettingDlg", "摄氏温度 ℃"),
    QT_TRANSLATE_NOOP("CSettingDlg", "开机自启"), QT_TRANSLATE_NOOP("CSettingDlg", "版本信息")};

}  // namespace

CSettingDlg::CSettingDlg(QWidget* mainWindow, const QRect& target, Changes changes,
                         const QRect& anchor)
    : SkinnedPage(mainWindow, kBackgroundId, Qt::Popup | Qt::FramelessWindowHint),
      mainWindow_(mainWindow),
      target_(target),
      anchor_(anchor.translated(-target.topLeft())),
      changes_(std::move(changes)) {
  // The mask cuts only input on Wayland, so the cut edges must also paint transparent.
  setAttribute(Qt::WA_TranslucentBackground);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    auto* button = new CButtonEx(this);
    const int id = kFahrenheit + static_cast<int>(i);
    connect(button, &CButtonEx::clicked, this, [this, id] { OnClicked(id); });
    NameControl(*button, QCoreApplication::translate("CSettingDlg", kButtonTips[i]));
    buttons_[i] = button;
  }
  // The unit pair is a radio pair and start a switch; the popup alone sets their state.
  new RadioGroup(this, QCoreApplication::translate("CSettingDlg", "温度单位"),
                 {button(kFahrenheit), button(kCelsius)});
  this->button(kStart)->setCheckable(true);
  this->button(kStart)->setAccessibleDescription(
      QCoreApplication::translate("CSettingDlg", "登录桌面时自动启动"));
  setWindowTitle(QCoreApplication::translate("CSettingDlg", "设置"));
  setAccessibleName(windowTitle());
  // The focus starts on the popup itself, on nothing that Enter or Space would press; Tab
  // moves it to the buttons.
  setFocusPolicy(Qt::ClickFocus);
  setFocus(Qt::OtherFocusReason);
  // Moves are wanted before any button is pressed: they decide when the pointer left.
  setMouseTracking(true);
}

CButtonEx* CSettingDlg::button(int id) const {
  if (id < kFahrenheit || id > kVersion) {
    return nullptr;
  }
  return buttons_[static_cast<std::size_t>(id - kFahrenheit)];
}

void CSettingDlg::SetValues(const QString& skinFolder, TemperatureUnit unit, AutoStart autoStart) {
  skinFolder_ = skinFolder;
  unit_ = unit;
  autoStart_ = autoStart;
  // Everything is in place before the popup is first shown (or only rendered).
  SetUp();
}

void CSettingDlg::SetUp() {
  resize(kPopupSize);
  for (std::size_t i = 0; i < kButtonNames.size(); ++i) {
    const QString base = skinFolder_ + QString::fromLatin1(kButtonNames[i]);
    buttons_[i]->position = places::kPopupButtons[i];
    buttons_[i]->SetImages(base + QStringLiteral(".png"), base + QStringLiteral("_P.png"),
                           base + QStringLiteral("_H.png"));
  }
  ShowUnit();
  if (IsAutoStartChoice(autoStart_)) {
    button(kStart)->setChecked(autoStart_ == AutoStart::kOn);
  }
  button(kStart)->update();
  setGeometry(target_);
}

void CSettingDlg::ShowUnit() {
  button(ShowsFahrenheit(unit_) ? kFahrenheit : kCelsius)->setChecked(true);
  button(kFahrenheit)->update();
  button(kCelsius)->update();
}

void CSettingDlg::OnClicked(int id) {
  switch (id) {
    case kFahrenheit:
    case kCelsius:
      unit_ = id == kFahrenheit ? TemperatureUnit::kFahrenheit : TemperatureUnit::kCelsius;
      ShowUnit();
      if (changes_.unit) {
        changes_.unit(unit_);
      }
      break;
    case kStart:
      if (!IsAutoStartChoice(autoStart_)) {
        break;
      }
      autoStart_ = autoStart_ == AutoStart::kOff ? AutoStart::kOn : AutoStart::kOff;
      button(kStart)->setChecked(autoStart_ == AutoStart::kOn);
      button(kStart)->update();
      if (changes_.autoStart) {
        changes_.autoStart(autoStart_);
      }
      break;
    case kVersion: OpenVersionWindow(); break;
    default: break;
  }
}

QRect CSettingDlg::VersionTarget() const {
  QRect main;
  if (mainWindow_ != nullptr) {
    main = mainWindow_->window()->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    main = screen->geometry();
  }
  // Integer halves truncate toward zero, as the window's own placement rule does.
  const int x = main.left() + (main.width() - kVersionSize.width()) / 2;
  const int y = main.top() + (main.height() - kVersionSize.height()) / 2;
  return QRect(QPoint(x, y), kVersionSize);
}

void CSettingDlg::OpenVersionWindow() {
  // A popup ends where another window takes the pointer and the keyboard (a menu item
  // opening a dialog does the same); the version window is the main window's own.
  QWidget* parent = mainWindow_ != nullptr ? mainWindow_->window() : nullptr;
  const QRect target = VersionTarget();
  close();
  CVersionDlg version(parent, skinFolder_, target);
  version.exec();
}

void CSettingDlg::enterEvent(QEnterEvent* event) {
  // Qt also tells a popup that opens under the pointer that it was entered, while the
  // pointer still rests on the button below it (sway shows it so): only an enter inside
  // counts, or the first move over the button would close the popup.
  if (rect().contains(event->position().toPoint())) pointerWasInside_ = true;
  QDialog::enterEvent(event);
}

void CSettingDlg::leaveEvent(QEvent* event) {
  QDialog::leaveEvent(event);
  if (FollowsPointer() && pointerWasInside_ && isVisible()) close();
}

void CSettingDlg::mouseMoveEvent(QMouseEvent* event) {
  QDialog::mouseMoveEvent(event);
  if (!FollowsPointer() || !isVisible()) return;
  // A popup is told of every move over the program's windows, outside it too.
  const QPoint at = event->position().toPoint();
  if (rect().contains(at)) {
    pointerWasInside_ = true;
    return;
  }
  // Until it has been inside, the pointer may rest on the button that opened the popup.
  if (!pointerWasInside_ && anchor_.contains(at)) return;
  close();
}

void CSettingDlg::OpenedByKeyboard() {
  byKeyboard_ = true;
  // Without a pointer a popup's grab serves nothing, and Qt leaves popup windows out of what
  // assistive technology is shown: opened from the keyboard or a screen reader, the same
  // panel is a frameless dialog of the main window, closed by Escape or when focus leaves.
  const QRect place = geometry();
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setGeometry(place);
}

void CSettingDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (byKeyboard_ && event->type() == QEvent::ActivationChange && !isActiveWindow() &&
      isVisible()) {
    close();
  }
}

void CSettingDlg::keyPressEvent(QKeyEvent* event) {
  // Without a pointer that leaves, Escape is the keyboard's way out.
  if (byKeyboard_ && event->key() == Qt::Key_Escape) {
    event->accept();
    reject();
    return;
  }
  SkinnedPage::keyPressEvent(event);
}

}  // namespace quarnel
