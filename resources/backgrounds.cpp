// SPDX-License-Identifier: GPL-3.0-or-later
#include "backgrounds.h"

namespace quarnel {

// Chooses between the vector and the raster icon, both entries in Qt's resource system.
QString ProgramIconPath(bool scalable) {
  return scalable ? QStringLiteral(":/quarnel/icons/quarnel.svg")
                  : QStringLiteral(":/quarnel/icons/quarnel.png");
}

}  // namespace quarnel
