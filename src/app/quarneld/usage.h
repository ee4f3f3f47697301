// SPDX-License-Identifier: GPL-3.0-or-later
// quarneld's --help: each platform's own, since the ports, the settings folder, the signals
// and where the sensor values come from differ. The Linux text is also the manual page.
#pragma once

namespace quarnel::daemon {

extern const char kDaemonUsage[];

}  // namespace quarnel::daemon
