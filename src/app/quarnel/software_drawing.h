// SPDX-License-Identifier: GPL-3.0-or-later
// The window paints with the processor into shared memory; nothing of it draws with
// OpenGL.
#pragma once

namespace quarnel {

// Called before the QApplication exists. Unless the user chose a Wayland buffer
// integration, Qt's Wayland plugin is told to load none: by default it loads the EGL driver
// (with a software renderer, LLVM: some 50 MB) when a window first shows and keeps it for
// the program's life. Qt's two warnings that the integration chosen is missing are
// dropped; every other message goes where it went before. Other platforms read nothing of
// this.
void PaintWithoutEgl();

}  // namespace quarnel
