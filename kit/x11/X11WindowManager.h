#pragma once

// What the window manager says about where windows go (the EWMH properties it keeps): the part of the screen
// it leaves to windows, and the frame it puts round them. Read on whichever connection the calling thread
// owns, in logical units.

#include "X11Scale.h"

#include <WindowBackend.h>

#include <X11/Xlib.h>

namespace kit::x11 {

// _NET_WORKAREA of the current desktop, invalid where the manager sets none (or none runs).
BRect ReadWorkArea(Display* display, Window root, const Scale& scale);

// _NET_FRAME_EXTENTS of `window`: true with them where it has them, true with a frame of nothing where no
// manager runs, false where one runs and has not said (the window not yet framed).
bool ReadFrameExtents(
    Display* display, Window root, Window window, const Scale& scale, FrameExtents* extents);

} // namespace kit::x11
