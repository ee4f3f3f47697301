// SPDX-License-Identifier: GPL-3.0-or-later
// The tables built once more with one extra value (extra_row.h): the rotation, the frames,
// the settings file, the HID report and the display page follow the new row without an edit
// of their own, and nothing the existing values send, store or show moves.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "device/display_frame.h"
#include "device/hid_report.h"
#include "monitor/rotation.h"
#include "settings/settings_store.h"
#include "support/metric_values.h"
#include "support/temp_folder.h"
#include "ui/controls/button_ex.h"
#include "ui/controls_test_support.h"
#include "ui/pages/tft_dlg.h"

namespace quarnel {
namespace {

constexpr SnapshotValue kMemoryUsed = &SensorSnapshot::memoryUsed;

TEST(ExtraRow, TheRotationSendsItAfterTheOthers) {
  ASSERT_EQ(kRotationSlotCount, 11);
  const TftConfig everything = {
      .shown = AllSwitches(1), .open = 1, .speed = 2, .animation = 1, .turn = 0};
  const SlotFlags flags = DeriveSlotFlags(everything);
  RotationState state;
  std::vector<int> sent;
  for (int cycle = 0; cycle < 12; ++cycle) {
    sent.push_back(NextRotationStep(state, 2, AllSlotsOff(flags), flags).slot);
  }
  EXPECT_EQ(sent, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));

  const MetricValues values = testing::ValuesOf({{kMemoryUsed, 0x1234}});
  EXPECT_EQ(
      FrameToHex(*BuildSlotFrame(10, values, Turn{1}, TemperatureUnit::kCelsius)).substr(0, 8),
      "C5 12 03");
}

TEST(ExtraRow, TheOtherValuesKeepTheirFramesAndHidBytes) {
  MetricValues values = testing::ExampleValues();
  values[MetricIndex(kMemoryUsed)] = 77;
  EXPECT_EQ(FrameToHex(*BuildSlotFrame(8, values, Turn{2}, TemperatureUnit::kCelsius)),
            "C5 22 15 00 00 00 00 00 00 02 00 00 00 FA 00 00 01 F9");
  // The report has no place for the new value: its bytes are those without it.
  const HidReport report = BuildHidReport(values);
  EXPECT_EQ(FrameToHex(std::span(report).first(18)),
            "00 40 2D 0C 0E 10 04 B0 00 41 32 1E 07 08 05 DC 00 FA");
  EXPECT_TRUE(std::all_of(report.begin() + 18, report.end(), [](auto b) { return b == 0; }));
}

TEST(ExtraRow, TheSettingsFileStoresItsSwitchAfterTheOthers) {
  testing::TempFolder folder;
  const auto path = folder.path() / "Setting.ini";
  IniFile ini;
  const LoadResult first = LoadSettings(ini, path);
  ASSERT_TRUE(first.defaultsWritten) << first.problem;
  const std::string text = testing::ReadFile(path);
  const auto gpower = text.find("TFT_GPOWER=1");
  const auto memory = text.find("TFT_CMEMORY=1");
  const auto open = text.find("TFT_OPEN=1");
  ASSERT_NE(memory, std::string::npos) << text;
  EXPECT_LT(gpower, memory);
  EXPECT_LT(memory, open);

  ASSERT_TRUE(WriteSettingByte(ini, "TFT_CMEMORY", 0, first.settings, nullptr));
  const AppSettings read = LoadSettings(ini, path).settings;
  EXPECT_EQ(read.tftConfig.shown[RotationIndex(kMemoryUsed)], 0);
  EXPECT_EQ(read.tftConfig.shown[RotationIndex(&SensorSnapshot::gpuPower)], 1);
}

TEST(ExtraRow, TheDisplayPageHasItsSwitchInItsGroup) {
  test::EnsureApp();
  testing::TempFolder folder;
  std::vector<std::pair<std::string, int>> saved;
  std::vector<TftConfig> pushed;
  CTftDlg page(nullptr, [&](TemperatureUnit, TftConfig config) { pushed.push_back(config); });
  page.save = [&](std::string_view key, std::uint8_t value) {
    saved.emplace_back(std::string(key), value);
  };
  // The built skin, so the buttons have their pictures' size and take clicks.
  page.ApplySettings(QStringLiteral(QUARNEL_BIN_DIR "/Resources/"), folder.path() / "Setting.ini",
                     TemperatureUnit::kCelsius, kDefaultSettings.tftConfig);
  page.show();

  CButtonEx* memory = page.button(CTftDlg::SwitchOf(kMemoryUsed));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->accessibleName(), QStringLiteral("显示 CPU 内存"));
  EXPECT_EQ(memory->position, QPoint(places::kSwitchX, 299));
  // Tab: after the last value's switch, before the master switch.
  EXPECT_EQ(page.button(CTftDlg::SwitchOf(&SensorSnapshot::gpuPower))->nextInFocusChain(), memory);
  EXPECT_EQ(memory->nextInFocusChain(), page.button(CTftDlg::kMasterSwitch));

  EXPECT_TRUE(memory->isVisible());
  QTest::mouseClick(page.button(CTftDlg::kGpuTab), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(memory->isVisible());
  QTest::mouseClick(page.button(CTftDlg::kCpuTab), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(memory->isVisible());

  QTest::mouseClick(memory, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(saved, (std::vector<std::pair<std::string, int>>{{"TFT_CMEMORY", 0}}));
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].shown[RotationIndex(kMemoryUsed)], 0);
  EXPECT_EQ(page.previewTile(), QStringLiteral("CMemory_H.png"));
}

}  // namespace
}  // namespace quarnel
