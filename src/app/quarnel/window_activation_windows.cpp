// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_activation.h"

namespace quarnel {

// Windows carries no token: the second start handed the running instance its right to take
// the foreground (AllowSetForegroundWindow), and Qt's activateWindow() calls
// SetForegroundWindow on the window it shows.
void PrepareActivation(QWidget& /*window*/, const ActivationRequest& /*request*/) {}

}  // namespace quarnel
