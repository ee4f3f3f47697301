// SPDX-License-Identifier: GPL-3.0-or-later
// The keys a dialog would end on. Every skinned window swallows them (or, for the version
// window, closes only itself on them), so the keyboard never ends the program by accident.
#pragma once

#include <Qt>

namespace quarnel {

inline bool IsDialogEndingKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace quarnel
