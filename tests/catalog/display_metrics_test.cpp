// SPDX-License-Identifier: GPL-3.0-or-later
// The metric table is the one home of each value's places; these are the rules a new row
// must keep, so a copied row that was not fully edited fails here rather than on a device.
#include "catalog/display_metrics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "settings/app_settings.h"

namespace quarnel {
namespace {

MetricGroup GroupOfDevice(DeviceClass device) {
  return device == DeviceClass::DisplayAdapter ? MetricGroup::kGpu : MetricGroup::kCpu;
}

TEST(DisplayMetrics, SettingsKeysFrameCodesAndRecordBytesAreDistinct) {
  std::set<std::string_view> keys;
  std::set<int> codes;
  std::set<std::string> tiles;
  for (const DisplayMetric* metric : kRotationMetrics) {
    const std::string name = metric->sensor->key;
    EXPECT_TRUE(keys.insert(metric->settingsKey).second) << name;
    ASSERT_TRUE(metric->code.has_value()) << name;
    EXPECT_TRUE(codes.insert(static_cast<int>(*metric->code)).second) << name;
    EXPECT_EQ((static_cast<int>(*metric->code) & kGpuBit) != 0, metric->group == MetricGroup::kGpu)
        << name;
    ASSERT_NE(metric->tile, nullptr) << name;
    EXPECT_TRUE(tiles.insert(metric->tile).second) << name;
  }
  // No value's key may be one of the keys the rest of the record or the file uses.
  for (std::string_view other :
       {kKeyTemperature, kKeyAutoStart, kKeyTftOpen, kKeyTftSpeed, kKeyTftAnimation, kKeyTftTurn}) {
    EXPECT_EQ(keys.count(other), 0u) << other;
  }
  // A temperature's Fahrenheit code sits next to its Celsius one and must not be taken.
  for (const DisplayMetric* metric : kRotationMetrics) {
    if (metric->temperature) {
      EXPECT_EQ(codes.count(static_cast<int>(*metric->code) + 1), 0u);
    }
  }
}

TEST(DisplayMetrics, HidFieldsDoNotOverlapAndStayInTheReportsValueBytes) {
  std::set<std::size_t> bytes;
  for (const DisplayMetric& metric : kDisplayMetrics) {
    const std::string name = metric.sensor->key;
    if (!metric.hid) continue;
    ASSERT_TRUE(metric.hid->width == 1 || metric.hid->width == 2) << name;
    for (int i = 0; i < metric.hid->width; ++i) {
      const std::size_t at = metric.hid->offset + static_cast<std::size_t>(i);
      // Byte 0 is the report id and byte 1 the report's lead; 18 on stay zero.
      EXPECT_GE(at, 2u) << name;
      EXPECT_LT(at, 18u) << name;
      EXPECT_TRUE(bytes.insert(at).second) << name << " byte " << at;
    }
  }
}

TEST(DisplayMetrics, EverySnapshotFieldFeedsOneMetric) {
  std::set<const SensorField*> fed;
  for (const DisplayMetric& metric : kDisplayMetrics) {
    ASSERT_NE(metric.sensor, nullptr);
    EXPECT_TRUE(fed.insert(metric.sensor).second) << metric.sensor->key;
    EXPECT_EQ(metric.group, GroupOfDevice(metric.sensor->deviceClass)) << metric.sensor->key;
    EXPECT_EQ(metric.temperature, metric.sensor->sensorClass == SensorClass::Temperature)
        << metric.sensor->key;
  }
  EXPECT_EQ(fed.size(), std::size(kSensorFields));
}

TEST(DisplayMetrics, SlotsAndMonitorRowsEachTakenOnce) {
  std::set<int> slots(kAnimationSlots.begin(), kAnimationSlots.end());
  std::set<std::size_t> rows;
  for (const DisplayMetric& metric : kDisplayMetrics) {
    const std::string name = metric.sensor->key;
    if (metric.slot >= 0) {
      EXPECT_TRUE(slots.insert(metric.slot).second) << name;
    }
    // Temperatures go to the gauges; everything else has a bar.
    EXPECT_EQ(!metric.barMaximum, metric.temperature) << name;
    if (metric.barMaximum) {
      EXPECT_TRUE(rows.insert(BarRow(metric)).second) << name;
      EXPECT_GT(*metric.barMaximum, 0) << name;
    } else {
      EXPECT_EQ(BarRow(metric), kMonitorRowCount) << name;
    }
  }
  // The slots are 0 .. kRotationSlotCount - 1 without a gap, and likewise the rows.
  ASSERT_EQ(slots.size(), static_cast<std::size_t>(kRotationSlotCount));
  EXPECT_EQ(*slots.rbegin(), kRotationSlotCount - 1);
  ASSERT_EQ(rows.size(), kMonitorRowCount);
  EXPECT_EQ(*rows.rbegin(), kMonitorRowCount - 1);
}

TEST(DisplayMetrics, ArraysFollowTheTable) {
  // Every byte of the record is either a value's switch or one of the four display-wide
  // bytes (master switch, speed, animation, turn).
  EXPECT_EQ(kRotationMetrics.size() + 4, sizeof(TftConfig));
  for (std::size_t i = 1; i < kRotationMetrics.size(); ++i) {
    EXPECT_LT(kRotationMetrics[i - 1]->slot, kRotationMetrics[i]->slot);
  }
  for (std::size_t i = 0; i < kRotationMetrics.size(); ++i) {
    EXPECT_EQ(RotationIndex(*kRotationMetrics[i]), i);
    EXPECT_EQ(RotationIndex(kRotationMetrics[i]->sensor->value), i);
  }
  for (std::size_t i = 0; i < kDisplayMetricCount; ++i) {
    EXPECT_EQ(MetricIndex(kDisplayMetrics[i].sensor->value), i);
  }
  for (int slot = 0; slot < kRotationSlotCount; ++slot) {
    const DisplayMetric* metric = MetricInSlot(slot);
    const bool animation = slot == kAnimationSlots[0] || slot == kAnimationSlots[1];
    EXPECT_EQ(metric == nullptr, animation) << slot;
  }
}

}  // namespace
}  // namespace quarnel
