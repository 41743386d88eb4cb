#pragma once

// Single launch on the display: while a single-launch application runs, its window owns a selection named
// after the application's signature and the user, and a copy started later raises that window and ends.
//
// A selection rather than a lock file or an abstract socket: the X server is the one authority on its
// display, whatever name the display is reached by (":0", "unix:0", a forwarded one) and whatever machine
// or network namespace each copy runs in; it forgets an owner the moment the owning window or its
// connection goes, so a copy that died, even killed outright, leaves nothing behind that blocks the next
// start; and the owner is the very window to raise.
//
// A selection owner is set unconditionally, so the check and the claim are made with the server grabbed:
// while grabbed it serves no other client, and of copies starting together exactly one finds it free.
//
// Runs on the thread that owns the connection.

#include "X11Atoms.h"

#include <X11/Xlib.h>

#include <string>

namespace kit::x11 {

std::string LaunchSelectionName(const std::string& signature);

// Makes `self` the owner of `launch`, or brings the window that owns it to the front. True when `self`
// owns it now.
bool ClaimLaunch(Display* display, Window self, Atom launch, const Atoms& atoms);

} // namespace kit::x11
