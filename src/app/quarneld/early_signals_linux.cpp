// SPDX-License-Identifier: GPL-3.0-or-later
// A pre-initialiser of the executable runs as soon as the loader has mapped the libraries,
// before any library's or our own initialiser and long before main could start a thread: a
// SIGHUP (a service reload) or SIGTERM in the first milliseconds then stays pending for the
// stream's signal descriptor instead of killing the process with the default action.
#include "program_signals.h"

namespace {

void BlockSignalsBeforeAnythingElse(int, char**, char**) { quarnel::BlockProgramSignals(); }
[[gnu::section(".preinit_array"),
  gnu::used]] void (*const kBlockSignalsFirst)(int, char**,
                                               char**) = BlockSignalsBeforeAnythingElse;

}  // namespace
