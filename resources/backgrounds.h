// SPDX-License-Identifier: GPL-3.0-or-later
// The six window backgrounds embedded in the program with Qt's resource system, one per
// window id. Link quarnel_backgrounds to have them.
#pragma once

#include <QString>

namespace quarnel {

inline constexpr int kBackgroundIds[] = {333, 334, 335, 336, 337, 338};

// ":/quarnel/backgrounds/<id>.png"
QString BackgroundResourcePath(int id);

// The program icon as a resource: ":/quarnel/icons/quarnel.png" (256 px) and ".svg".
QString ProgramIconPath(bool scalable);

}  // namespace quarnel
