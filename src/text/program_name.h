// SPDX-License-Identifier: GPL-3.0-or-later
// The name the log lines start with: the program's file name without folder or extension.
#pragma once

#include <string_view>

namespace quarnel::text {

std::string_view ProgramName();

}  // namespace quarnel::text
