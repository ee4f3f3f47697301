// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/region.h"

#include <QRect>
#include <algorithm>
#include <vector>

namespace quarnel {

namespace {

// Opaque runs of one row, as [left, right) pairs.
void RowRuns(const QRgb* line, int width, std::vector<int>& runs) {
  runs.clear();
  int x = 0;
  while (x < width) {
    while (x < width && qAlpha(line[x]) != 255) {
      ++x;
    }
    if (x == width) {
      break;
    }
    const int left = x;
    while (x < width && qAlpha(line[x]) == 255) {
      ++x;
    }
    runs.push_back(left);
    runs.push_back(x);
  }
}

}  // namespace

QRegion BuildRegionFromAlpha(const QImage& image) {
  if (image.isNull()) {
    return QRegion();
  }
  const int width = image.width();
  const int height = image.height();
  if (!image.hasAlphaChannel()) {
    return QRegion(0, 0, width, height);
  }
  QImage argb = image;
  if (argb.format() != QImage::Format_ARGB32 &&
      argb.format() != QImage::Format_ARGB32_Premultiplied) {
    argb = image.convertToFormat(QImage::Format_ARGB32);
  }

  // The rectangles are produced directly in the banded form QRegion keeps internally: one
  // band per run of rows with identical opaque runs, each band sorted by x. Uniting
  // rectangles one by one would cost far more on a full-window picture.
  std::vector<QRect> rects;
  std::vector<int> runs;
  std::vector<int> bandRuns;
  std::size_t bandStart = 0;
  int bandBottom = -1;  // last row of the current band; -1 when there is none
  for (int y = 0; y < height; ++y) {
    RowRuns(reinterpret_cast<const QRgb*>(argb.constScanLine(y)), width, runs);
    if (runs.empty()) {
      bandBottom = -1;
      continue;
    }
    if (bandBottom == y - 1 && runs == bandRuns) {
      for (std::size_t i = bandStart; i < rects.size(); ++i) {
        rects[i].setBottom(y);
      }
      bandBottom = y;
      continue;
    }
    bandStart = rects.size();
    for (std::size_t i = 0; i < runs.size(); i += 2) {
      rects.emplace_back(QPoint(runs[i], y), QPoint(runs[i + 1] - 1, y));
    }
    bandRuns.swap(runs);
    bandBottom = y;
  }
  QRegion region;
  if (!rects.empty()) {
    region.setRects(rects.data(), static_cast<int>(rects.size()));
  }
  return region;
}

}  // namespace quarnel
