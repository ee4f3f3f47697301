// SPDX-License-Identifier: GPL-3.0-or-later
// The six window backgrounds and the program icon, embedded in the program with Qt's
// resource system. Link quarnel_backgrounds to have them; the controls find a background
// by its window id (EmbeddedBackgroundPath).
#pragma once

#include <QString>

namespace quarnel {

// The program icon as a resource: ":/quarnel/icons/quarnel.png" (256 px) and ".svg".
QString ProgramIconPath(bool scalable);

}  // namespace quarnel
