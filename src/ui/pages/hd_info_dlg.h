// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware information page: eight captioned rows from the inventory, filled once.
#pragma once

#include <array>

#include "hardware/hardware_inventory.h"
#include "ui/controls/skinned_page.h"
#include "ui/layout/window_layout.h"

namespace quarnel {

class CStaticEx;
class CSystemInfo;

class CHDInfoDlg : public SkinnedPage<> {
 public:
  static constexpr int kRowCount = places::kInfoRows;

  explicit CHDInfoDlg(QWidget* parent);

  // Keeps the pointer (not owned) and fills the rows from its inventory.
  void SetSystemInfo(const CSystemInfo* systemInfo);
  void SetInventory(const HardwareInventory& inventory);

  CStaticEx* caption(int row) const { return captions_.at(static_cast<std::size_t>(row)); }
  CStaticEx* value(int row) const { return values_.at(static_cast<std::size_t>(row)); }

 private:
  const CSystemInfo* systemInfo_ = nullptr;
  std::array<CStaticEx*, kRowCount> captions_{};
  std::array<CStaticEx*, kRowCount> values_{};
};

}  // namespace quarnel
