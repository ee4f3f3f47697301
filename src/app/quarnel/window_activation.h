// SPDX-License-Identifier: GPL-3.0-or-later
// Hands the desktop the second start's activation token before the running window comes
// forward, so that focus-stealing prevention lets it take the focus.
#pragma once

#include "single_instance.h"

class QWidget;

namespace quarnel {

// Wayland: the token is put where Qt's shell integration takes it from when the window is
// shown or asks to be activated (XDG_ACTIVATION_TOKEN, used once). X11: the startup id is
// set as the window's _NET_STARTUP_ID, which the window manager reads when the window is
// mapped, and the second start's launch feedback is ended. Windows: nothing to hand over
// (the second start allowed the foreground change itself). Call before showing and
// activating the window.
void PrepareActivation(QWidget& window, const ActivationRequest& request);

}  // namespace quarnel
