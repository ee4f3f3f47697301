// SPDX-License-Identifier: GPL-3.0-or-later
#include "quarneld/service_ready.h"

namespace quarnel::daemon {

// quarneld.exe runs as the user's console program (or from the Run key), never under a
// service manager that waits to be told it is ready; its console handler is installed
// before the loop starts, so there is nobody to tell.
bool NotifyServiceReady(std::string& /*problem*/) { return true; }

}  // namespace quarnel::daemon
