// SPDX-License-Identifier: GPL-3.0-or-later
// Windows error codes in the terms the rest of the engine speaks: errno values, so a
// problem reads the same on both platforms ("Permission denied", "No space left on
// device") and a caller that sorts failures by errno needs no second table.
#pragma once

#include <string>

namespace quarnel::text {

// The errno value that stands for a Windows error code (GetLastError()), following the C
// runtime's own mapping; EIO for a code it has no counterpart for.
int ErrnoFromWindowsError(unsigned long error);

// The system's own message for the code, in the system's language, without its closing full
// stop and line end; empty when the system has none.
std::string WindowsSystemMessage(unsigned long error);

// The text a user reads for the code: the errno text when there is a counterpart, else the
// system's own message, so that nothing is reported as a bare "Input/output error".
std::string WindowsErrorText(unsigned long error);

}  // namespace quarnel::text
