// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/skin_font.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QStringList>

namespace quarnel {

namespace {

bool FamilyInstalled(const QString& family) {
  // The match ignores case, so a name that differs only in letter case counts as installed. An
  // empty name never does.
  return !family.isEmpty() && QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace

QString SkinFontFamily() {
  // The lambda runs once, on the first call. A font installed later does not change the choice.
  static const QString family = [] {
    const QString preferred = QString::fromUtf16(kSkinFontFamily);
    return FamilyInstalled(preferred) ? preferred : QStringLiteral("Noto Sans CJK SC");
  }();
  return family;
}

QString ResolveFontFamily(const QString& requested) {
  if (FamilyInstalled(requested)) {
    return requested;
  }
  if (requested == QString::fromUtf16(kSkinFontFamily) && FamilyInstalled(SkinFontFamily())) {
    return SkinFontFamily();
  }
  return QString();
}

double PointsToPixels(double points) { return points * 96.0 / 72.0; }

QFont FontForPoints(const QString& family, double points, bool bold, const QPaintDevice& device) {
  QFont font(family);
  const int dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 96;
  // An em of pixels expressed as points at the device's dpi. For example, 9 pt gives 12 px, which
  // at 144 dpi is 6 pt, again 12 px. A dpi of 0 or less counts as 96.
  font.setPointSizeF(PointsToPixels(points) * 72.0 / dpi);
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// For example, 9 pt gives a 12 px em and 2 px of padding.
double TextPadding(double points) { return PointsToPixels(points) / 6.0; }

}  // namespace quarnel
