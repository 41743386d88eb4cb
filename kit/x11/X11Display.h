#pragma once

// What the backend asks of the display as a whole, on whichever connection the calling thread owns.

#include "X11Atoms.h"

#include <X11/Xlib.h>

namespace kit::x11 {

// True while a window manager runs that takes _NET_ACTIVE_WINDOW requests: the window it names as its
// check is there and names itself back, and it lists the request among those it supports. A manager that
// went away leaves its property on the root, naming a window that is gone.
bool ManagerActivates(Display* display, const Atoms& atoms);

// Raises `window` and asks for it to get the keyboard: of the window manager, with a _NET_ACTIVE_WINDOW
// request, where one answers it; where none does, the window is given the keyboard directly (TakeFocus).
// `time` is that of the input that led to the request, or CurrentTime when there is none.
void ActivateWindow(Display* display, Window window, const Atoms& atoms, Time time);

// Gives `window` the keyboard, as a window manager would, once it is on the screen; for displays where no
// manager does. The focus goes back to the root when the window goes away, and the keys then to whatever
// window is under the pointer, as before anyone set the focus.
void TakeFocus(Display* display, Window window, Time time);

} // namespace kit::x11
