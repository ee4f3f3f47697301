// SPDX-License-Identifier: GPL-3.0-or-later
// A library that loads but has no QueryInterface export: a broken provider.
extern "C" __attribute__((visibility("default"))) int NotTheProvider() { return 1; }
