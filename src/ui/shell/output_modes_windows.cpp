// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/output_modes.h"

namespace quarnel {

// No Wayland server on Windows: Qt's screens are the system's own monitors, sized in the
// units the window is placed in at every scale.
std::vector<OutputMode> ReadWaylandOutputModes() { return {}; }

}  // namespace quarnel
