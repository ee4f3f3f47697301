// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/screen_size.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// Each row expects the reported size divided by the ratio only when it equals the output's mode
// pixels, as 3840 x 2160 at 3 gives 1280 x 720. A report smaller than the pixels, a ratio of 1, or
// an unknown mode leaves the reported size as it is.
TEST(LogicalScreenSize, DividesOnlyASizeReportedInTheOutputsPixels) {
  const struct {
    const char* name;
    QSize reported;
    double ratio;
    std::optional<QSize> pixels;
    QSize logical;
  } cases[] = {
      // GNOME's default layout as Qt 6.4 passes it on: the pixels, at ratio 2.
      {"pixels reported at 2", {1920, 1080}, 2.0, QSize(1920, 1080), {960, 540}},
      {"pixels reported at 3", {3840, 2160}, 3.0, QSize(3840, 2160), {1280, 720}},
      {"portrait pixels at 2", {1080, 1920}, 2.0, QSize(1080, 1920), {540, 960}},
      // sway and KWin report the logical size.
      {"logical at 2", {960, 540}, 2.0, QSize(1920, 1080), {960, 540}},
      {"a 4K output at 2", {1920, 1080}, 2.0, QSize(3840, 2160), {1920, 1080}},
      // A fractional scale is reported logically with the next whole ratio.
      {"logical at 1.5", {1280, 720}, 2.0, QSize(1920, 1080), {1280, 720}},
      {"ratio 1", {1920, 1080}, 1.0, QSize(1920, 1080), {1920, 1080}},
      {"mode unknown", {1920, 1080}, 2.0, std::nullopt, {1920, 1080}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogicalScreenSize(c.reported, c.ratio, c.pixels), c.logical);
  }
}

// The expected order is the connector name first, then maker and model, then the only output
// whatever its names. So "DP-9" falls back to the "Small" model, and "HDMI-A-1" wins over the
// "Wide" model.
TEST(ModePixelsFor, FindsTheScreensOutputByNameElseByMakerAndModelElseAlone) {
  const std::vector<OutputMode> two{{"DP-1", "Maker", "Wide", {3840, 2160}},
                                    {"HDMI-A-1", "Maker", "Small", {1920, 1080}}};
  // Both twins match by maker and model, so no single output is found and the expected result is
  // nullopt rather than either size.
  const std::vector<OutputMode> twins{{"", "Maker", "Twin", {3840, 2160}},
                                      {"", "Maker", "Twin", {1920, 1080}}};
  const std::vector<OutputMode> one{{"", "Other", "Screen", {2560, 1440}}};
  const struct {
    const char* name;
    const std::vector<OutputMode>* outputs;
    QString screen, manufacturer, model;
    std::optional<QSize> pixels;
  } cases[] = {
      {"by name", &two, "HDMI-A-1", "Maker", "Wide", QSize(1920, 1080)},
      {"by maker and model", &two, "", "Maker", "Wide", QSize(3840, 2160)},
      {"unknown name, known model", &two, "DP-9", "Maker", "Small", QSize(1920, 1080)},
      {"two alike", &twins, "", "Maker", "Twin", std::nullopt},
      {"the only output", &one, "WL-1", "", "", QSize(2560, 1440)},
      {"no outputs", nullptr, "DP-1", "Maker", "Wide", std::nullopt},
  };
  // Rows with a null outputs pointer are looked up against this empty list.
  const std::vector<OutputMode> none;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        ModePixelsFor(c.outputs != nullptr ? *c.outputs : none, c.screen, c.manufacturer, c.model),
        c.pixels);
  }
}

}  // namespace
}  // namespace quarnel
