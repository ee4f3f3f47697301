// SPDX-License-Identifier: GPL-3.0-or-later
// A library that loads but has no QueryInterface export: a broken provider.
#include "fake_provider_script.h"

extern "C" FAKE_PROVIDER_EXPORT int NotTheProvider() { return 1; }
