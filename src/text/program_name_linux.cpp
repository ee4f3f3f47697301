// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/program_name.h"

#include <errno.h>

namespace quarnel::text {

// glibc's name of the program: argv[0] after its last slash.
std::string_view ProgramName() { return program_invocation_short_name; }

}  // namespace quarnel::text
