// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the service manager that quarneld is ready: from then on a reload (SIGHUP) is
// handled, never the default action that ends the process.
#pragma once

#include <string>

namespace quarnel::daemon {

// Sends READY=1 to the socket in $NOTIFY_SOCKET (the service manager's notification
// protocol, a single datagram); nothing when the variable is not set. False, with the
// reason in `problem`, when the datagram could not be sent.
bool NotifyServiceReady(std::string& problem);

}  // namespace quarnel::daemon
