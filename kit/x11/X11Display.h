#pragma once

// What the backend asks of the display as a whole, on whichever connection the calling thread owns.

#include <X11/Xlib.h>

namespace kit::x11 {

// Raises `window` and asks for it to get the keyboard. Without a window manager the raise is enough; with
// one, the manager decides, and the _NET_ACTIVE_WINDOW request asks it to. `time` is that of the input
// that led to the request, or CurrentTime when there is none.
void ActivateWindow(Display* display, Window window, Atom netActiveWindow, Time time);

} // namespace kit::x11
