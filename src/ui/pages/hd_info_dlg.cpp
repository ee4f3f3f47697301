// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/hd_info_dlg.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QString>

#include "hardware/system_info.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/skin_font.h"
#include "ui/controls/static_ex.h"

namespace quarnel {
namespace {

// Skin background number handed to SkinnedPage; captions and values share the one font size below.
constexpr int kBackgroundId = 335;
constexpr double kPoints = 13.0;

// Source texts of the interface's translation (context "CHDInfoDlg").
constexpr std::array<const char*, CHDInfoDlg::kRowCount> kCaptions{
    QT_TRANSLATE_NOOP("CHDInfoDlg", "CPU型号"),  QT_TRANSLATE_NOOP("CHDInfoDlg", "主板型号"),
    QT_TRANSLATE_NOOP("CHDInfoDlg", "内存型号"), QT_TRANSLATE_NOOP("CHDInfoDlg", "硬盘型号"),
    QT_TRANSLATE_NOOP("CHDInfoDlg", "显卡型号"), QT_TRANSLATE_NOOP("CHDInfoDlg", "声卡型号"),
    QT_TRANSLATE_NOOP("CHDInfoDlg", "网卡型号"), QT_TRANSLATE_NOOP("CHDInfoDlg", "系统版本"),
};

// Gives a row label its white brush, skin font, place and size, with the layout fields repeating
// the geometry so the text is laid out in the row's own box. SetInventory calls it on every fill,
// so refilling the page sets the same look again.
void SetUpLabel(CStaticEx& label, int x, int y, int width) {
  label.SetBrush(QBrush(QColor::fromRgba(0xFFFFFFFF)));
  label.SetFont(QString::fromUtf16(kSkinFontFamily), kPoints);
  label.setGeometry(x, y, width, places::kInfoRowHeight);
  label.layoutWidth = width;
  label.layoutHeight = places::kInfoRowHeight;
  // Drawn from the label's origin; a text too long for the row ends in "…".
  label.TextAlign = 0;
  label.originX = 0.0f;
  label.originY = 0.0f;
  label.SetElide(true);
}

}  // namespace

// Labels are made bare here; SetInventory gives them font, place and text, so until it runs the
// rows draw nothing.
CHDInfoDlg::CHDInfoDlg(QWidget* parent) : SkinnedPage(parent, kBackgroundId) {
  resize(places::kPage.size());
  setAccessibleName(QCoreApplication::translate("CHDInfoDlg", "硬件信息"));
  for (std::size_t r = 0; r < captions_.size(); ++r) {
    captions_[r] = new CStaticEx(this);
    // The row's value says its caption: a reader hears each row once.
    ShowOnlyToSight(*captions_[r]);
  }
  for (std::size_t r = 0; r < values_.size(); ++r) {
    values_[r] = new CStaticEx(this);
    // Read as "<caption>: <value>".
    values_[r]->setAccessibleName(QCoreApplication::translate("CHDInfoDlg", kCaptions[r]));
  }
}

// A null pointer fills the rows from an empty inventory, so every value ends up empty and is
// spoken as the translated unknown text.
void CHDInfoDlg::SetSystemInfo(const CSystemInfo* systemInfo) {
  systemInfo_ = systemInfo;
  SetInventory(systemInfo != nullptr ? systemInfo->inventory() : HardwareInventory{});
}

// Value row r holds the hardware that caption r names, in the order of kCaptions.
void CHDInfoDlg::SetInventory(const HardwareInventory& inventory) {
  for (std::size_t r = 0; r < captions_.size(); ++r) {
    SetUpLabel(*captions_[r], places::kInfoCaptionX, places::InfoRowTop(static_cast<int>(r)),
               places::kInfoCaptionWidth);
  }
  for (std::size_t r = 0; r < values_.size(); ++r) {
    SetUpLabel(*values_[r], places::kInfoValueX, places::InfoRowTop(static_cast<int>(r)),
               places::kInfoValueWidth);
  }
  for (std::size_t r = 0; r < captions_.size(); ++r) {
    captions_[r]->SetText(QCoreApplication::translate("CHDInfoDlg", kCaptions[r]));
  }
  // Inventory strings are UTF-8, which fromStdString decodes.
  const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
  values_[0]->SetText(text(inventory.processorName));
  values_[1]->SetText(text(inventory.mainboardName));
  values_[2]->SetText(text(inventory.memoryText));
  // Only the first disk and the first sound device are shown; with an empty list that row is not
  // set here.
  if (!inventory.diskNames.empty()) values_[3]->SetText(text(inventory.diskNames.front()));
  values_[4]->SetText(text(inventory.displayAdapterName));
  if (!inventory.soundDeviceNames.empty()) {
    values_[5]->SetText(text(inventory.soundDeviceNames.front()));
  }
  values_[6]->SetText(text(inventory.networkAdapterName));
  values_[7]->SetText(text(inventory.osVersionText));
  // A row the machine does not tell shows nothing; a reader says so in words rather than
  // reading the caption alone.
  for (CStaticEx* value : values_) {
    // An empty text is stored with a spoken text, so ReadoutText returns the translated
    // placeholder while nothing is drawn.
    if (value->Text().isEmpty()) {
      value->SetText(QString(), QCoreApplication::translate("CHDInfoDlg", "未知"));
    }
  }
}

}  // namespace quarnel
