// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace platform {

// Whether OpenGL on this machine can only be drawn by the processor (Mesa's llvmpipe and the like):
// no graphics device the drivers could use, an X server that gives OpenGL no way to one, or software
// asked for. Read after the application object exists, before the first window.
bool openGLIsSoftware();

// Draws the windows with Qt Quick's own software renderer where OpenGL is software, unless the user
// chose a renderer (QT_QUICK_BACKEND, QSG_RHI_BACKEND). A software OpenGL redraws the whole window
// for each change, where this renderer repaints only what changed and needs none of the GL driver's
// memory. Call before the first window is made.
void chooseRenderer();

} // namespace platform
