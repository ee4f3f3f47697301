// SPDX-License-Identifier: GPL-3.0-or-later
// The registry behind ChildProcess, shared by its platform parts.
#pragma once

#include <string_view>

#include "support/child_process.h"

namespace quarnel::testing {

// The role registered under `name`, or null.
ChildRole FindChildRole(std::string_view name);

}  // namespace quarnel::testing
