// SPDX-License-Identifier: GPL-3.0-or-later
// The window shape of the main window's background; it is cut once at start-up, on the UI
// thread, so it should stay well below a frame (target: under 2 ms).
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "ui/controls/region.h"
#include "ui/controls/skin.h"

namespace {

// Without the embedded backgrounds: the same size and the same kind of edge, rounded
// corners of 12 pixels with anti-aliased (partly transparent) borders.
QImage SyntheticMainBackground() {
  QImage image(1051, 601, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(43, 47, 63));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 1050.0, 600.0), 12, 12);
  return image;
}

void BM_BuildRegionFromAlpha(benchmark::State& state) {
  QImage image = quarnel::LoadPngResource(333);
  const bool embedded = !image.isNull();
  if (!embedded) {
    image = SyntheticMainBackground();
  }
  int rects = 0;
  for (auto _ : state) {
    const QRegion region = quarnel::BuildRegionFromAlpha(image);
    rects = region.rectCount();
    benchmark::DoNotOptimize(rects);
  }
  state.SetLabel(embedded ? "embedded 333" : "synthetic 1051x601");
  state.counters["rects"] = rects;
}
BENCHMARK(BM_BuildRegionFromAlpha)->Unit(benchmark::kMicrosecond);

}  // namespace
